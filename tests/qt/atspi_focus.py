#!/usr/bin/python3
# The program as a screen reader meets it, on the real accessibility bus:
# every control the keyboard reaches has a name, the report text included,
# and after the report window or a message box closes the focus is back on
# the control that had it, as the focus events tell. Keys go through the X
# server (xdotool). Run on an X server with a window manager, in a D-Bus
# session of its own: with-x.sh --wm dbus-run-session atspi_focus.py PROGRAM
import os
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

LIMIT = 120  # seconds for any one thing to be seen, on a busy machine
failures = []
focused = []  # the objects that gained the focus, in order


def on_focus(event):
    if event.detail1 == 1:
        focused.append(event.source)


def pump_until(condition, what):
    deadline = time.monotonic() + LIMIT
    context = GLib.MainContext.default()
    while time.monotonic() < deadline:
        while context.iteration(False):
            pass
        result = condition()
        if result:
            return result
        time.sleep(0.05)
    sys.exit(f"FAIL: not seen within {LIMIT} s: {what}; focus went to {describe_all()}")


def describe(obj):
    try:
        return f"[{obj.get_role_name()}] '{obj.get_name()}'"
    except GLib.Error:
        return "[gone]"


def describe_all():
    return ", ".join(describe(obj) for obj in focused[-6:]) or "nothing"


def window_of(obj):
    while obj is not None and obj.get_role() not in (
        Atspi.Role.FRAME,
        Atspi.Role.DIALOG,
        Atspi.Role.WINDOW,
        Atspi.Role.ALERT,
    ):
        obj = obj.get_parent()
    return obj


def descendants(obj):
    for i in range(obj.get_child_count()):
        child = obj.get_child_at_index(i)
        if child is not None:
            yield child
            yield from descendants(child)


def check_named(window):
    """Every control of the window the keyboard can reach has a name."""
    count = 0
    for obj in descendants(window):
        states = obj.get_state_set()
        if states.contains(Atspi.StateType.FOCUSABLE) and states.contains(
            Atspi.StateType.SHOWING
        ):
            count += 1
            if not obj.get_name():
                failures.append(f"unnamed focusable control {describe(obj)} in '{window.get_name()}'")
    print(f"{count} focusable controls in '{window.get_name()}'")
    if count < 3:
        failures.append(f"only {count} focusable controls found in '{window.get_name()}'")


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "50", *names], check=True)


def last_focus(test):
    """The object that gained the focus last, if it passes the test; an object
    already gone (a closed box's button) passes none."""
    if not focused:
        return None
    try:
        return focused[-1] if test(focused[-1]) else None
    except GLib.Error:
        return None


def open_menu():
    """F10, and the menu bar has the focus, on its first entry."""
    keys("F10")
    pump_until(
        lambda: last_focus(
            lambda obj: obj.get_role() in (Atspi.Role.MENU_BAR, Atspi.Role.MENU_ITEM)
        ),
        "the menu bar focused",
    )


def wait_home(home, after):
    """The focus back on the option that had it, in the main window."""
    got = pump_until(
        lambda: last_focus(
            lambda obj: obj.get_role() == Atspi.Role.RADIO_BUTTON
            and obj.get_name() == home
            and window_of(obj).get_role() == Atspi.Role.FRAME
        ),
        f"the focus back on '{home}' after {after}",
    )
    print(f"after {after}: focus on {describe(got)}")


def main():
    Atspi.init()
    listener = Atspi.EventListener.new(on_focus)
    listener.register("object:state-changed:focused")
    environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
    program = subprocess.Popen([sys.argv[1]], env=environment)
    try:
        run(program)
    finally:
        program.kill()
        program.wait()
    for failure in failures:
        print("FAIL:", failure)
    sys.exit(1 if failures else 0)


def run(program):
    first = pump_until(
        lambda: last_focus(lambda obj: obj.get_role() == Atspi.Role.RADIO_BUTTON),
        "the first option focused",
    )
    home = first.get_name()
    main_window = window_of(first)
    print(f"main window {describe(main_window)}, focus on {describe(first)}")
    if main_window.get_application().get_process_id() != program.pid:
        failures.append("the focused option belongs to another program")
    check_named(main_window)

    # "Диагноз" from the keyboard: the report window opens with its text.
    open_menu()
    keys("Right", "Right", "Return")
    memo = pump_until(
        lambda: last_focus(
            lambda obj: obj.get_role() == Atspi.Role.TEXT
            and window_of(obj).get_role() == Atspi.Role.DIALOG
        ),
        "the report text focused",
    )
    report = window_of(memo)
    print(f"report opens: {describe(report)}, focus on {describe(memo)}")
    if report.get_name() != "Врачебное заключение":
        failures.append(f"report window named '{report.get_name()}'")
    if memo.get_name() != "Текст заключения":
        failures.append(f"report text named '{memo.get_name()}'")
    check_named(report)
    # "Закрыть" is next in the Tab order; Enter presses it.
    keys("Tab")
    pump_until(
        lambda: last_focus(
            lambda obj: obj.get_role() == Atspi.Role.PUSH_BUTTON and obj.get_name() == "Закрыть"
        ),
        "'Закрыть' focused",
    )
    keys("Return")
    wait_home(home, "closing the report")

    # The walkthrough from the keyboard: eleven boxes, each dismissed by
    # Escape; the focus goes to each box's OK.
    open_menu()
    keys("Right", "Right", "Right", "Return")
    seen = []
    for step in range(11):
        button = pump_until(
            lambda: last_focus(
                lambda obj: obj.get_role() == Atspi.Role.PUSH_BUTTON
                and window_of(obj).get_name() not in seen + [main_window.get_name()]
            ),
            f"box {step + 1} of the walkthrough",
        )
        box = window_of(button)
        seen.append(box.get_name())
        if step == 0:
            texts = [
                describe(obj)
                for obj in descendants(box)
                if obj.get_role() in (Atspi.Role.LABEL, Atspi.Role.STATIC)
            ]
            print(f"first box opens: {describe(box)}, text {texts}, focus on {describe(button)}")
        keys("Escape")
    print("walkthrough boxes:", ", ".join(seen))
    wait_home(home, "closing the last walkthrough box")


if __name__ == "__main__":
    main()
