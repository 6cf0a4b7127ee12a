#!/usr/bin/python3
# The page as a screen reader meets it in Chromium, on the real
# accessibility bus: each walkthrough step is a focus event on a new box's
# OK, the box named by its caption and described by its text; the report's
# text takes the focus and the arrow keys move its caret a line at a time;
# and after the walkthrough, the report window and "О программе" close, a
# focus event comes for the menu item the user is back on, with its name
# as it arrives; on a phone the same for "О программе" and the menu button.
# Keys go through the X server (xdotool). Run on an X server
# with a window manager, in a D-Bus session of its own:
#   with-x.sh --wm dbus-run-session -- atspi_focus.py SITE
import functools
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

LIMIT = 120  # seconds for any one thing to be seen, on a busy machine
events = []  # each focus gained and each caret moved, as it arrived


def describe(obj):
    try:
        return f"[{obj.get_role_name()}] '{obj.get_name()}'"
    except GLib.Error:
        return "[gone]"


def dialog_of(obj):
    while obj is not None and obj.get_role() not in (Atspi.Role.DIALOG, Atspi.Role.ALERT):
        if obj.get_role() == Atspi.Role.DOCUMENT_WEB:
            return None
        obj = obj.get_parent()
    return obj


def seen_as(obj):
    """What a screen reader is told of an object the moment its event comes:
    role, name, and the dialog round it with that dialog's name and text."""
    try:
        dialog = dialog_of(obj)
        return {
            "source": obj,
            "role": obj.get_role(),
            "name": obj.get_name(),
            "dialog": dialog,
            "caption": dialog.get_name() if dialog else None,
            "text": dialog.get_description() if dialog else None,
        }
    except GLib.Error:
        return None


def on_focus(event):
    if event.detail1 == 1 and event.source.get_role() != Atspi.Role.DOCUMENT_WEB:
        seen = seen_as(event.source)
        if seen:
            events.append(dict(seen, kind="focus"))


def on_caret(event):
    try:
        line = Atspi.Text.get_string_at_offset(event.source, event.detail1, Atspi.TextGranularity.LINE)
        events.append({"kind": "caret", "source": event.source, "line": line.content.rstrip("\n")})
    except GLib.Error:
        pass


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
    told = ", ".join(
        f"{e['kind']} {e.get('line') or describe(e['source'])}" for e in events[-6:]
    )
    sys.exit(f"FAIL: not seen within {LIMIT} s: {what}; last events: {told or 'none'}")


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "80", *names], check=True)


def next_event(after, kind, test, what):
    """The first event of the kind after the given count that passes the test."""

    def found():
        for event in events[after:]:
            if event["kind"] == kind and test(event):
                return event
        return None

    return pump_until(found, what)


def focus_on(role, name):
    return lambda e: e["role"] == role and e["name"] == name


def back_on(name, after, what, role=Atspi.Role.MENU_ITEM):
    """A focus event for the named control outside any dialog: the return a
    screen reader announces."""
    event = next_event(after, "focus", lambda e: e["role"] == role and e["dialog"] is None, what)
    if event["name"] != name:
        sys.exit(f"FAIL: {what}: the focus came back on {describe(event['source'])} named '{event['name']}'")
    print(f"{what}: back on '{event['name']}'")


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve(site):
    handler = functools.partial(Quiet, directory=site)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def enable_accessibility():
    """The bus's switch that tells applications a screen reader is there."""
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    bus.call_sync(
        "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
        GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled", GLib.Variant("b", True))),
        None, Gio.DBusCallFlags.NONE, 10000, None,
    )


def main():
    site = os.path.abspath(sys.argv[1])
    enable_accessibility()
    Atspi.init()
    focus_listener = Atspi.EventListener.new(on_focus)
    focus_listener.register("object:state-changed:focused")
    caret_listener = Atspi.EventListener.new(on_caret)
    caret_listener.register("object:text-caret-moved")
    server = serve(site)
    try:
        for size, steps in (("1280,900", wide), ("400,800", phone)):
            events.clear()
            browse(server, size, steps)
    finally:
        server.shutdown()
    print("ok")


def browse(server, size, steps):
    """The site in a Chromium window of the given size, put through the steps."""
    profile = tempfile.mkdtemp(prefix="pocherkon-atspi-")
    browser = os.environ.get("CHROMIUM", "/usr/bin/chromium")
    arguments = [
        browser,
        "--force-renderer-accessibility",
        f"--user-data-dir={profile}",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--disable-gpu",
        "--lang=ru-RU",
        "--accept-lang=ru-RU,ru",
        f"--window-size={size}",
        f"http://127.0.0.1:{server.server_address[1]}/",
    ]
    if os.geteuid() == 0:
        arguments.insert(1, "--no-sandbox")
    environment = dict(os.environ, LANG="ru_RU.UTF-8", LANGUAGE="ru", ACCESSIBILITY_ENABLED="1")
    program = subprocess.Popen(arguments, env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        steps()
    finally:
        program.terminate()
        try:
            program.wait(20)
        except subprocess.TimeoutExpired:
            program.kill()
            program.wait()
        shutil.rmtree(profile, ignore_errors=True)


def about():
    """ "О программе", closed by Enter on its OK."""
    mark = len(events)
    keys("Return")
    next_event(mark, "focus", focus_on(Atspi.Role.MENU_ITEM, "О программе"), '"О программе" in its menu')
    mark = len(events)
    keys("Return")
    box = next_event(mark, "focus", lambda e: e["role"] == Atspi.Role.PUSH_BUTTON, 'the "О программе" box')
    if box["caption"] != "О программе" or box["name"] != "OK" or "Почеркон" not in (box["text"] or ""):
        sys.exit(f"FAIL: the box: '{box['name']}' in '{box['caption']}', text '{box['text']}'")
    mark = len(events)
    keys("Return")
    back_on("Программа", mark, 'after "О программе"')


def report():
    """The report: its text focused, each arrow key a caret on the next line;
    Escape closes it."""
    mark = len(events)
    keys("Right", "Right")
    next_event(mark, "focus", focus_on(Atspi.Role.MENU_ITEM, "Диагноз"), '"Диагноз"')
    keys("Return")
    memo = next_event(mark, "focus", lambda e: e["role"] == Atspi.Role.ENTRY, "the report's text")
    if memo["name"] != "Текст заключения" or memo["caption"] != "Врачебное заключение":
        sys.exit(f"FAIL: the report: '{memo['name']}' in '{memo['caption']}'")
    source = memo["source"]
    lines = Atspi.Text.get_text(source, 0, Atspi.Text.get_character_count(source)).split("\n")
    for line in range(1, 6):
        mark = len(events)
        keys("Down")
        caret = next_event(mark, "caret", lambda e: True, f"the caret on line {line + 1} of the report")
        if caret["line"] != lines[line]:
            sys.exit(f"FAIL: Down to line {line + 1}: the caret on '{caret['line']}', not '{lines[line]}'")
    print(f"report: five lines down by the arrow key, to '{lines[5]}'")
    mark = len(events)
    keys("Escape")
    back_on("Диагноз", mark, "after the report window")


def walkthrough():
    """Each step a focus event on its own OK, in a dialog named by the
    step's caption and described by its text."""
    mark = len(events)
    keys("Right")
    next_event(mark, "focus", focus_on(Atspi.Role.MENU_ITEM, "Как проводить исследование"), "the walkthrough's item")
    keys("Return")
    steps = []
    for step in range(11):
        event = next_event(
            mark,
            "focus",
            lambda e: e["role"] == Atspi.Role.PUSH_BUTTON
            and e["caption"]
            and all(e["dialog"] != s["dialog"] for s in steps),
            f"step {step + 1} of the walkthrough",
        )
        if event["name"] != "OK" or not (event["text"] or "").strip():
            sys.exit(f"FAIL: step {step + 1}: focus on '{event['name']}' in '{event['caption']}' with text '{event['text']}'")
        steps.append(event)
        mark = events.index(event) + 1
        keys("Return")
    captions = [s["caption"] for s in steps]
    print("walkthrough:", " / ".join(captions))
    if len(set(captions)) != 11 or captions[0] != "ШАГ 1" or captions[-1] != "ПОЕХАЛИ !!!":
        sys.exit(f"FAIL: the walkthrough's captions: {captions}")
    back_on("Как проводить исследование", mark, "after the walkthrough")


def phone():
    """On a phone the menu stands behind a button: "О программе" from it
    takes the focus straight from the menu's item to the box's OK, and the
    focus comes back to the menu button."""
    next_event(0, "focus", lambda e: e["role"] == Atspi.Role.RADIO_BUTTON, "the first option focused")
    mark = len(events)
    keys("shift+Tab")
    next_event(mark, "focus", focus_on(Atspi.Role.PUSH_BUTTON, "Почеркон"), "the menu button")
    keys("Return")
    next_event(mark, "focus", focus_on(Atspi.Role.MENU_ITEM, "Программа"), '"Программа"')
    keys("Return")
    next_event(mark, "focus", focus_on(Atspi.Role.MENU_ITEM, "О программе"), '"О программе" in its menu')
    mark = len(events)
    keys("Return")
    box = next_event(mark, "focus", lambda e: e["dialog"] is not None, 'the "О программе" box')
    passed = [describe(e["source"]) for e in events[mark : events.index(box)] if e["kind"] == "focus"]
    if passed or box["caption"] != "О программе" or box["name"] != "OK":
        sys.exit(f"FAIL: phone: the focus went by {passed} to '{box['name']}' in '{box['caption']}'")
    mark = len(events)
    keys("Return")
    back_on("Почеркон", mark, 'phone: after "О программе"', Atspi.Role.PUSH_BUTTON)


def wide():
    # The page starts on the form's first group; Shift+Tab goes to the menu
    # bar, one stop before it, on "Программа".
    next_event(0, "focus", lambda e: e["role"] == Atspi.Role.RADIO_BUTTON, "the first option focused")
    mark = len(events)
    keys("shift+Tab")
    next_event(mark, "focus", focus_on(Atspi.Role.MENU_ITEM, "Программа"), "the menu bar")
    about()
    report()
    walkthrough()


if __name__ == "__main__":
    main()
