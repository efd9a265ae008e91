#!/usr/bin/python3
"""Reads the real application as a screen reader does: over AT-SPI on D-Bus.

Usage (in a session bus of its own, as ctest runs it):
    dbus-run-session -- /usr/bin/python3 atspi-check.py APPLICATION

Starts an X server (Xvfb, on a display it picks itself, so that parallel runs
never meet), the accessibility bus, then the application with a settings file that
points it at a closed port on 127.0.0.1 (so it ends offline with the demo
data), and checks what an AT-SPI client sees: the sidebar's rows and roles,
switching to Settings through the action interface alone, a name on every
button and text field, and the offline banner. Exits 1 on any problem.
"""

import os
import socket
import subprocess
import sys
import tempfile
import time

APP_NAME = "orvane-erp"
WINDOW_TITLE = "Orvane ERP"
PLACES = ["Dashboard", "Orders", "Inventory", "Finance", "Vendors", "Settings"]
OFFLINE_TEXT = "Offline \u2014 showing sample data. Start the backend to sync."
# Roles a user acts on; each one showing on screen needs a name.
INTERACTIVE_ROLES = {
    "push button", "toggle button", "check box", "radio button", "combo box",
    "text", "entry", "password text", "spin button", "slider", "link",
    "list", "list item", "page tab", "menu item", "tree", "table",
}

problems = []


def problem(text):
    print("FAIL: " + text, flush=True)
    problems.append(text)


def wait_for(what, probe, seconds=20.0):
    """Polls probe() until it returns something true, for at most `seconds`."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            result = probe()
        except Exception:  # the tree changes under us while it is read
            result = None
        if result:
            return result
        time.sleep(0.1)
    raise TimeoutError("timed out waiting for " + what)


def closed_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def walk(node, depth=0):
    yield node
    if depth > 40:
        return
    for child in node:
        if child is not None:
            yield from walk(child, depth + 1)


def states(node):
    import pyatspi
    return {pyatspi.stateToString(s) for s in node.getState().getStates()}


def actions(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return {}
    return {action.getName(i): i for i in range(action.nActions)}


def find(root, role, name=None):
    for node in walk(root):
        if node.getRoleName() == role and (name is None or node.name == name):
            return node
    return None


def bus_has(name):
    from gi.repository import Gio, GLib
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                          "NameHasOwner", GLib.Variant("(s)", (name,)), None, Gio.DBusCallFlags.NONE, 5000, None)
    return reply.unpack()[0]


def check(application):
    import pyatspi

    desktop = pyatspi.Registry.getDesktop(0)
    app = wait_for("the application '%s' on the accessibility bus" % APP_NAME,
                   lambda: next((a for a in desktop if a is not None and a.name == APP_NAME), None))
    window = wait_for("its window", lambda: next((w for w in app if w.name == WINDOW_TITLE), None))
    print("application: %r, window: %r (%s)" % (app.name, window.name, window.getRoleName()))

    # The sidebar: one list of the six places, each a list item with its name.
    sidebar = wait_for("the sidebar list", lambda: find(window, "list"))
    rows = [child for child in sidebar]
    print("sidebar: %r (%s): %r" % (sidebar.name, sidebar.getRoleName(), [(r.name, r.getRoleName()) for r in rows]))
    if not sidebar.name:
        problem("the sidebar list has no name")
    if [r.name for r in rows] != PLACES:
        problem("sidebar rows are %r, expected %r" % ([r.name for r in rows], PLACES))
    for row in rows:
        if row.getRoleName() != "list item":
            problem("sidebar row %r has the role %r" % (row.name, row.getRoleName()))

    # The offline banner, once the startup load has failed against the closed port.
    banner = wait_for("the offline banner", lambda: next(
        (n for n in walk(window) if n.name == OFFLINE_TEXT and "showing" in states(n)), None))
    print("offline banner: %r (%s)" % (banner.name, banner.getRoleName()))

    # Settings through the action interface only: no pointer, no keyboard.
    settings_row = next((r for r in rows if r.name == "Settings"), None)
    if settings_row is None:
        return
    row_actions = actions(settings_row)
    print("actions of the Settings row: %r" % sorted(row_actions))
    if not row_actions:
        problem("the Settings row offers no action")
        return
    name = "Toggle" if "Toggle" in row_actions else sorted(row_actions)[0]
    if not settings_row.queryAction().doAction(row_actions[name]):
        problem("the Settings row's action %r was refused" % name)
    try:
        status = wait_for("the Settings screen's Status group", lambda: next(
            (n for n in walk(window) if n.name == "Status" and "showing" in states(n)), None), seconds=10)
    except TimeoutError as error:
        problem("the action %r on the Settings row did not open Settings (%s)" % (name, error))
        return
    if "selected" not in states(settings_row):
        problem("the Settings row is not selected after its action")
    values = [n.name for n in status if n.getRoleName() == "label"]
    print("Status group: %r" % values)
    if len(values) < 2 or values[0] != "Connection" or not values[1]:
        problem("the Status group reads %r, expected 'Connection' and its state" % values)
    elif values[1] != "Offline (demo)":
        problem("the connection reads %r, expected 'Offline (demo)'" % values[1])

    # Every button and text field on screen has a name; the address field reads back its text.
    named = []
    for node in walk(window):
        role = node.getRoleName()
        if role not in INTERACTIVE_ROLES or "showing" not in states(node):
            continue
        if not node.name:
            problem("an unnamed %s is on screen (description %r)" % (role, node.description))
        elif role in ("push button", "text", "entry"):
            named.append((role, node.name))
    print("buttons and fields: %r" % named)
    buttons = [n for r, n in named if r == "push button"]
    fields = [n for r, n in named if r in ("text", "entry")]
    if not buttons or not fields:
        problem("expected push buttons and a text field on Settings, found %r" % named)
    field = find(window, "text", "Base URL")
    if field is not None:
        text = field.queryText().getText(0, -1)
        print("Base URL field: %r" % text)
        if not text.startswith("http://127.0.0.1:"):
            problem("the Base URL field reads %r" % text)


def start_x_server():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                               "-noreset"],
                              pass_fds=(write_end,), stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        display = f.readline().strip()  # written once the server accepts clients
    if not display:
        raise TimeoutError("Xvfb did not start")
    return server, ":" + display


def main():
    application = sys.argv[1]
    x_server, display = start_x_server()
    os.environ["DISPLAY"] = display
    launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
    app = None
    with tempfile.TemporaryDirectory() as config, tempfile.TemporaryDirectory() as runtime:
        try:
            wait_for("the accessibility bus", lambda: bus_has("org.a11y.Bus"), seconds=15)
            os.makedirs(os.path.join(config, "Orvane"))
            with open(os.path.join(config, "Orvane", "Orvane ERP.conf"), "w") as f:
                f.write("[General]\nerpBaseURL=http://127.0.0.1:%d\n" % closed_port())
            env = dict(os.environ, XDG_CONFIG_HOME=config, XDG_RUNTIME_DIR=runtime,
                       QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
            app = subprocess.Popen([application], env=env)
            check(application)
        except TimeoutError as error:
            problem(str(error))
        finally:
            if app is not None:
                if app.poll() is not None:
                    problem("the application ended early (exit %s)" % app.returncode)
                app.terminate()
                try:
                    app.wait(10)
                except subprocess.TimeoutExpired:
                    app.kill()
            launcher.terminate()
            launcher.wait(10)
            x_server.terminate()
            x_server.wait(10)
    print("%d problem(s)" % len(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
