// SPDX-License-Identifier: GPL-2.0-or-later
// The main window TForm1, built at run time from its description, and its handlers. The class,
// its controls and its handlers carry the names the description (Unit1.ui) gives them, TForm1,
// Edit1, Button1Click: the controls are looked up and the handlers bound by those names, so a
// renamed one would no longer be found or bound.
#pragma once

#include "file_dialogs.h"

#include <QList>
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TForm1 : public QWidget
{
    Q_OBJECT
public:
    // Builds the window from the form resource ":/FORMDATA/TForm1", binds the handlers named in
    // its connections and runs the creation handler. Throws when the description cannot be
    // loaded or the creation handler fails; Form1 is then empty again.
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QLineEdit *Edit2 = nullptr;
    QLineEdit *Edit3 = nullptr;
    QLineEdit *charset = nullptr;
    QGroupBox *option = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QPushButton *Button3 = nullptr;
    QPushButton *Button4 = nullptr;
    QPushButton *Button5 = nullptr;
    QPushButton *Button6 = nullptr;

    SelectDirectoryDialog SelectDirectoryDialog1;
    SaveDialog SaveDialog1;

    // The ticked state of an item of the check group `option`, by its index in the group.
    bool OptionChecked(int index) const;
    void SetOptionChecked(int index, bool checked);

Q_SIGNALS:
    // The creation event, emitted once the controls have been made and before the window shows.
    void OnCreate();

public Q_SLOTS:
    void Form1Create();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();

private:
    QList<QCheckBox *> m_optionItems;
};

// The main window while it exists; empty before its creation and after a failed one.
extern TForm1 *Form1;
