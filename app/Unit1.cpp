// SPDX-License-Identifier: GPL-2.0-or-later
#include "Unit1.h"

#include "escaped_errors.h"
#include "field_text.h"
#include "form_description.h"
#include "message_boxes.h"

#include "charset_file.h"
#include "folder_size.h"
#include "image_commands.h"
#include "terminal_runner.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVariant>

#include <stdexcept>

TForm1 *Form1 = nullptr;

namespace {

const char kFormResource[] = ":/FORMDATA/TForm1";

// Each line short enough to stand whole in the message box at the desktops' own fonts; the
// builder's page names no Debian release.
const char kAboutText[] = "Quillpress makes disc images with mkisofs in xterm.\r\n"
                          "xterm: https://invisible-island.net/xterm/\r\n"
                          "mkisofs: https://packages.debian.org/genisoimage";

template <typename Control> Control *Find(const QWidget &form, const char *name)
{
    auto *control = form.findChild<Control *>(QLatin1String(name));
    if (control == nullptr)
        throw std::runtime_error(std::string("The window's description has no control ") + name);
    return control;
}

// A dialog's setting as the description gives it; throws, as Find does, when it gives none.
QString DialogSetting(const QWidget &form, const char *name)
{
    const QVariant setting = form.property(name);
    if (!setting.isValid())
        throw std::runtime_error(std::string("The window's description has no setting ") + name);
    return setting.toString();
}

// The items of the check group `option`, in their order, each with the request field it sets.
const struct
{
    const char *Name;
    bool ImageRequest::*Field;
} kOptionItems[] = {
    {"option0", &ImageRequest::LongJoliet},
    {"option1", &ImageRequest::IsoLevel4},
    {"option2", &ImageRequest::UdfFormat},
};

// The message of a failed input check in a box, or else the job in the terminal.
void ShowOrRun(const BuildOutcome &outcome)
{
    if (!outcome.Message.empty()) {
        ShowMessageBox(FieldText(outcome.Message));
        return;
    }
    RunInTerminal(outcome.Job);
}

} // namespace

TForm1::TForm1(QWidget *parent) : QWidget(parent)
{
    Form1 = this;
    try {
        QFile description{QString::fromLatin1(kFormResource)};
        if (!description.open(QIODevice::ReadOnly))
            throw std::runtime_error("The window's description cannot be opened");
        BuildFromDescription(*this, description);

        Label1 = Find<QLabel>(*this, "Label1");
        Label2 = Find<QLabel>(*this, "Label2");
        Label3 = Find<QLabel>(*this, "Label3");
        Label4 = Find<QLabel>(*this, "Label4");
        Edit1 = Find<QLineEdit>(*this, "Edit1");
        Edit2 = Find<QLineEdit>(*this, "Edit2");
        Edit3 = Find<QLineEdit>(*this, "Edit3");
        charset = Find<QLineEdit>(*this, "charset");
        option = Find<QGroupBox>(*this, "option");
        Button1 = Find<QPushButton>(*this, "Button1");
        Button2 = Find<QPushButton>(*this, "Button2");
        Button3 = Find<QPushButton>(*this, "Button3");
        Button4 = Find<QPushButton>(*this, "Button4");
        Button5 = Find<QPushButton>(*this, "Button5");
        Button6 = Find<QPushButton>(*this, "Button6");
        for (const auto &item : kOptionItems)
            m_optionItems.push_back(Find<QCheckBox>(*option, item.Name));

        SelectDirectoryDialog1.Title = DialogSetting(*this, "SelectDirectoryDialog1.Title");
        SaveDialog1.Title = DialogSetting(*this, "SaveDialog1.Title");
        SaveDialog1.Filter = DialogSetting(*this, "SaveDialog1.Filter");
        SaveDialog1.DefaultExt = DialogSetting(*this, "SaveDialog1.DefaultExt");

        // An error of the creation handler ends the creation of the window.
        CreationErrors creation;
        Q_EMIT OnCreate();
        creation.Rethrow();
    } catch (...) {
        // A constructor that throws runs no destructor of its own class: Form1 would be left
        // naming the half-built window.
        Form1 = nullptr;
        throw;
    }
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
}

bool TForm1::OptionChecked(int index) const
{
    return m_optionItems.at(index)->isChecked();
}

void TForm1::SetOptionChecked(int index, bool checked)
{
    m_optionItems.at(index)->setChecked(checked);
}

void TForm1::Form1Create()
{
    if (const std::optional<std::string> line = LoadCharsetLine(CharsetFilePath()))
        charset->setText(FieldText(*line));
    SetOptionChecked(0, true);
}

void TForm1::Button1Click()
{
    if (!SelectDirectoryDialog1.Execute())
        return;
    Edit1->setText(SelectDirectoryDialog1.FileName);
    Label4->setText(FieldText(FolderSizeText(FolderSize(FieldBytes(Edit1->text()), true))));
}

void TForm1::Button2Click()
{
    if (!SaveDialog1.Execute())
        return;
    Edit2->setText(SaveDialog1.FileName);
}

void TForm1::Button3Click()
{
    ImageRequest request;
    request.SourceFolder = FieldBytes(Edit1->text());
    request.OutputFile = FieldBytes(Edit2->text());
    request.VolumeLabel = FieldBytes(Edit3->text());
    request.CharsetText = FieldBytes(charset->text());
    for (int i = 0; i < int(m_optionItems.size()); ++i)
        request.*kOptionItems[i].Field = OptionChecked(i);
    ShowOrRun(BuildIsoJob(request));
}

void TForm1::Button4Click()
{
    close();
}

void TForm1::Button5Click()
{
    ShowMessageBox(QString::fromUtf8(kAboutText));
}

void TForm1::Button6Click()
{
    ShowOrRun(BuildVideoDvdJob(FieldBytes(Edit1->text()), FieldBytes(Edit2->text())));
}
