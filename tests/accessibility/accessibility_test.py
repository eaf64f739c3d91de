"""Reads the window through AT-SPI, as a screen reader does.

Run inside its own D-Bus session (dbus-run-session) with the X server in DISPLAY:

    accessibility_test.py PROGRAM

Starts PROGRAM with Qt's accessibility bridge on, finds every control of the window by its
accessible name and role, checks the states a screen reader announces, and closes the window
through the Close button's accessible action.
"""
import os
import subprocess
import sys
import tempfile
import time

import pyatspi

TEXT_FIELDS = ["Source folder", "Output image file", "Volume label", "Extra mkisofs options"]
PUSH_BUTTONS = ["Choose source folder", "Choose output image file", "Make ISO", "Close", "About",
                "Make Video-DVD"]
CHECK_BOXES = ["LONG JOILET (103 char)", "ISO-LEVEL 4 (207 char)", "UDF-Format"]
ROLE_NAMES = {pyatspi.ROLE_TEXT: "text", pyatspi.ROLE_ENTRY: "text",
              pyatspi.ROLE_PUSH_BUTTON: "push button", pyatspi.ROLE_CHECK_BOX: "check box",
              pyatspi.ROLE_PANEL: "group", pyatspi.ROLE_GROUPING: "group"}

failures = []


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    failures.append(message)


def wait_until(condition, seconds):
    """Polls condition until it holds or seconds pass; returns its last value."""
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(0.2)


def find_application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        application = desktop.getChildAtIndex(index)
        try:
            if application is not None and application.get_process_id() == pid:
                return application
        except Exception:  # an application that went away meanwhile
            continue
    return None


def find_window(application, title="Quillpress"):
    for index in range(application.childCount):
        window = application.getChildAtIndex(index)
        if window is not None and window.name == title:
            return window
    return None


def controls(window):
    """Every accessible below the window, by name: a list of (role, accessible) each."""
    found = {}
    pending = [window]
    while pending:
        node = pending.pop()
        for index in range(node.childCount):
            child = node.getChildAtIndex(index)
            if child is None:
                continue
            found.setdefault(child.name, []).append((child.getRole(), child))
            pending.append(child)
    return found


def one_control(found, name, role_name):
    matches = [accessible for role, accessible in found.get(name, [])
               if ROLE_NAMES.get(role) == role_name]
    if len(matches) != 1:
        roles = [pyatspi.Accessible.getRoleName(a) for _, a in found.get(name, [])]
        fail(f"{len(matches)} {role_name}(s) named {name!r} (roles seen under that name: {roles})")
        return None
    return matches[0]


def press(accessible):
    action = accessible.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    index = next((i for i, n in enumerate(names) if n in ("Press", "press", "click")), None)
    if index is None:
        fail(f"{accessible.name!r} offers no press action: {names}")
        return False
    action.doAction(index)
    return True


def choose_folder(application, button, folder):
    """Chooses the folder through the folder dialog, as a screen reader user would: presses
    the "Choose source folder" button given, types the path into the dialog's name field, presses Choose. Returns
    the text of the folder-size label afterwards, or None."""
    if button is None or not press(button):
        return None
    dialog = wait_until(lambda: find_window(application, "Verzeichnis auswählen"), 20)
    if dialog is None:
        fail("the folder dialog did not appear")
        return None
    inside = controls(dialog)
    name_field = next((a for role, a in inside.get("Directory:", [])
                       if ROLE_NAMES.get(role) == "text"), None)
    choose = next((a for role, a in inside.get("Choose", [])
                   if ROLE_NAMES.get(role) == "push button"), None)
    if name_field is None or choose is None:
        fail(f"the folder dialog has no name field or no Choose button: {sorted(inside)}")
        return None
    name_field.queryEditableText().setTextContents(folder)
    press(choose)

    def size_label():
        labels = [a for name, entries in controls(find_window(application)).items()
                  for role, a in entries
                  if name.startswith("Folder size: ") and role == pyatspi.ROLE_LABEL]
        return labels[0].name if labels else None
    return wait_until(size_label, 20)


def main():
    program = sys.argv[1]
    environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    # A runtime folder of the test's own where the caller has none, removed with the test.
    with tempfile.TemporaryDirectory(prefix="quillpress-a11y-") as runtime:
        if not os.path.isdir(environment.get("XDG_RUNTIME_DIR", "")):
            environment["XDG_RUNTIME_DIR"] = runtime
        check_program(program, environment)


def check_program(program, environment):
    process = subprocess.Popen([program], env=environment)
    try:
        application = wait_until(
            lambda: process.poll() is not None or find_application(process.pid), 30)
        if process.poll() is not None:
            fail(f"the program ended with status {process.returncode} before it showed its window")
            return
        if application is None:
            fail("the program did not appear on the accessibility bus")
            return
        window = wait_until(lambda: find_window(application), 30)
        if window is None:
            fail("the application has no window named Quillpress")
            return
        def all_controls():
            found = controls(window)
            return found if "UDF-Format" in found else None
        found = wait_until(all_controls, 30)
        if not found:
            fail("the window's controls are not exposed")
            return

        fields = {name: one_control(found, name, "text") for name in TEXT_FIELDS}
        for name, field in fields.items():
            if field is not None and not field.getState().contains(pyatspi.STATE_EDITABLE):
                fail(f"text field {name!r} is not editable")
        buttons = {name: one_control(found, name, "push button") for name in PUSH_BUTTONS}
        for index, name in enumerate(CHECK_BOXES):
            box = one_control(found, name, "check box")
            if box is None:
                continue
            checked = box.getState().contains(pyatspi.STATE_CHECKED)
            if checked != (index == 0):
                fail(f"check box {name!r} is {'checked' if checked else 'not checked'} at start")
        one_control(found, "Option", "group")

        volume_label = fields["Volume label"]
        if volume_label is not None:
            text = volume_label.queryText().getText(0, -1)
            if text != "ISO-LABEL":
                fail(f"the volume label reads {text!r}, not 'ISO-LABEL'")

        # The folder-size label a screen reader announces after a folder is chosen.
        with tempfile.TemporaryDirectory(prefix="quillpress-a11y-tree-") as folder:
            with open(os.path.join(folder, "two-mebibytes"), "wb") as data:
                data.truncate(2 * 1048576)
            shown = choose_folder(application, buttons["Choose source folder"], folder)
            if shown != "Folder size: 2.00 MB":
                fail(f"after choosing a folder the size label reads {shown!r}")

        # Close, pressed the way a screen reader presses it, ends the program normally.
        close = buttons["Close"]
        if close is not None and press(close):
            try:
                status = process.wait(timeout=20)
                if status != 0:
                    fail(f"the program ended with status {status} after Close")
            except subprocess.TimeoutExpired:
                fail("the program did not end after Close was pressed")
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


main()
if failures:
    print(f"{len(failures)} check(s) failed", file=sys.stderr)
    sys.exit(1)
print("accessibility test passed")
