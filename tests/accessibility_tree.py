#!/usr/bin/env python3
"""Reads the running program's accessibility tree over AT-SPI and compares its
editors and buttons with the form's fields.
    accessibility_tree.py PID SECONDS
PID is the program's process, SECONDS how long to wait for its window to
reach the registry. Exits 1 with one line per difference."""
import sys
import time

import pyatspi

# (label a screen reader reads for the editor, kind of editor, required)
FIELDS = [
    ("申请职位 Position Applied", "text", True),
    ("期望月薪 (HKD) Expected Salary", "text", False),
    ("可到职日期 Date Available", "date", False),
    ("中文姓名 Name in Chinese", "text", True),
    ("英文姓名 Name in English", "text", True),
    ("性别 Gender", "choice", False),
    ("出生日期 Date of Birth", "date", False),
    ("香港身份证号码 HKID No.", "text", True),
    ("国籍 Nationality", "text", False),
    ("婚姻状况 Marital Status", "choice", False),
    ("联络电话 Contact No.", "text", True),
    ("电邮地址 Email", "text", True),
    ("通讯地址 Address", "text", False),
    ("最高学历 Highest Qualification", "choice", False),
    ("学校名称 Institution", "text", False),
    ("主修科目 Major", "text", False),
    ("毕业年份 Year of Graduation", "text", False),
    ("最近公司 Company", "text", False),
    ("职位 Position", "text", False),
    ("任职期间 Period", "text", False),
    ("工作职责 Duties", "text", False),
    ("粤语 Cantonese", "choice", False),
    ("英语 English", "choice", False),
    ("普通话 Mandarin", "choice", False),
    ("技能 / 证书 Skills / Certificates", "text", False),
    ("备注 Remarks", "text", False),
]
BUTTONS = ["提交", "导入简历", "清空", "导出 PDF", "打印", "撤销", "重做"]
REQUIRED = "必填 Required"
# What a refused submit of the empty form adds to each required field's description.
REFUSED = {
    "申请职位 Position Applied": "申请职位（Position Applied）为必填项",
    "中文姓名 Name in Chinese": "中文姓名（Name in Chinese）为必填项",
    "英文姓名 Name in English": "英文姓名（Name in English）为必填项",
    "香港身份证号码 HKID No.": "香港身份证号码（HKID No.）为必填项",
    "联络电话 Contact No.": "联络电话（Contact No.）为必填项",
    "电邮地址 Email": "电邮地址（Email）为必填项",
}
WINDOW = "Wendrel App"

ROLES = {
    "text": {pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY},
    "choice": {pyatspi.ROLE_COMBO_BOX},
    "date": {pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_DATE_EDITOR},
}
EDITOR_ROLES = set().union(*ROLES.values()) | {pyatspi.ROLE_PASSWORD_TEXT}


def running(pid):
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def find_window(pid, seconds):
    deadline = time.monotonic() + seconds
    while True:
        desktop = pyatspi.Registry.getDesktop(0)
        seen = []
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is None:
                continue
            try:
                seen.append(f"{app.name} (pid {app.get_process_id()})")
                if app.get_process_id() != pid:
                    continue
                for j in range(app.childCount):
                    window = app.getChildAtIndex(j)
                    if window is not None and window.name == WINDOW:
                        return window
            except Exception as error:  # the application may still be coming up
                seen.append(f"unreadable application: {error}")
        if not running(pid):
            sys.exit(f"FAIL: process {pid} exited before its window reached the registry")
        if time.monotonic() > deadline:
            sys.exit(f"FAIL: no window {WINDOW!r} of process {pid} reached the registry; "
                     f"applications there: {seen or 'none'}")
        time.sleep(0.2)


def walk(node, editors, buttons):
    role = node.getRole()
    if role in EDITOR_ROLES:
        editors.append(node)
        return  # an editor's parts (a combo box's list) are not editors
    if role == pyatspi.ROLE_PUSH_BUTTON:
        buttons.append(node)
        return
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            walk(child, editors, buttons)


def labels_of(node):
    names = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            names += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return names


def check_marks(found, submit, deadline):
    """Presses submit on the empty form and waits until every required field
    is described with its message; returns the differences left."""
    actions = submit.queryAction()
    press = next((i for i in range(actions.nActions) if actions.getName(i).lower() == "press"), 0)
    actions.doAction(press)
    expected = {label: f"{REQUIRED}, {message}" for label, message in REFUSED.items()}
    while True:
        problems = [f"{label!r}: description {found[label].description!r} after a refused submit, expected {want!r}"
                    for label, want in expected.items() if label in found and found[label].description != want]
        if not problems or time.monotonic() > deadline:
            return problems
        time.sleep(0.2)


def main():
    pid, seconds = int(sys.argv[1]), float(sys.argv[2])
    deadline = time.monotonic() + seconds
    window = find_window(pid, seconds)
    editors, buttons = [], []
    walk(window, editors, buttons)

    problems = []
    expected = {label: (kind, required) for label, kind, required in FIELDS}
    found = {}
    for editor in editors:
        role, name, labels = editor.getRoleName(), editor.name, labels_of(editor)
        what = f"{role} {name!r} labelled {labels}"
        if len(labels) != 1 or labels[0] not in expected:
            problems.append(f"{what}: not labelled by exactly one field label")
            continue
        label = labels[0]
        if label in found:
            problems.append(f"{what}: a second editor for this field")
            continue
        found[label] = editor
        kind, required = expected[label]
        if editor.getRole() not in ROLES[kind]:
            problems.append(f"{what}: role is not one of a {kind} editor")
        # Qt 5 on Linux names a combo box after its current item and leaves the
        # field's name to the label relation; every other editor carries it too.
        if kind != "choice" and name != label:
            problems.append(f"{what}: accessible name is not {label!r}")
        marked = editor.description == REQUIRED
        if required and not marked:
            problems.append(f"{what}: description is {editor.description!r}, a required field's is {REQUIRED!r}")
        if marked and not required:
            problems.append(f"{what}: described {REQUIRED!r} but the field is optional")
    for label, _, _ in FIELDS:
        if label not in found:
            problems.append(f"no editor labelled {label!r}")

    names = sorted(button.name for button in buttons)
    if names != sorted(BUTTONS):
        problems.append(f"push buttons {names}, expected {sorted(BUTTONS)}")

    submit = next((button for button in buttons if button.name == "提交"), None)
    if not problems and submit is not None:
        problems += check_marks(found, submit, deadline)

    print(f"{len(editors)} editors, {len(buttons)} push buttons in {WINDOW!r}")
    for problem in problems:
        print(f"FAIL: {problem}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
