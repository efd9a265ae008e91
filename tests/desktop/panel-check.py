#!/usr/bin/python3
"""The real application on a desktop's panel and dock, over D-Bus.

Usage (in a session bus of its own, as ctest runs it):
    dbus-run-session -- /usr/bin/python3 panel-check.py APPLICATION

Starts an X server of its own, and on the session bus a stand-in panel: a
StatusNotifierWatcher with a host registered, as KDE's, Xfce's and the
AppIndicator panels publish one, which records the items that register and
every count sent to the dock (com.canonical.Unity.LauncherEntry). Then runs
the application, each time with a settings file of its own, against a
backend on 127.0.0.1, and checks what a panel and a dock see:

- with a panel: the item registers, its title and tooltip name the
  application, its icon is sent, its menu (read over com.canonical.dbusmenu)
  has Refresh Now and Quit; two new entries after a refresh change the
  tooltip and the icon and send the dock a count of 2; with keepInPanel,
  Ctrl+W hides the window and the application runs on; Activate, as a click
  on the item, brings the window back; Quit in the menu ends it;
- --background with a panel opens no window and registers the item, a click
  shows the window, a section of the menu shows the window on it, and a
  panel that goes away while the window is hidden gives the window back;
- a panel that comes after the application: the item appears then;
- without a panel: --background opens the window, and closing the window
  ends the application even with keepInPanel.

Exits 1 on any problem, 77 (skipped) without Xvfb, xdotool or python3-gi.
"""

import importlib.util
import json
import os
import subprocess
import sys
import tempfile
import time

try:
    import gi

    gi.require_version("Gio", "2.0")
    from gi.repository import Gio, GLib
except (ImportError, ValueError):
    print("SKIP: python3-gi is needed for the stand-in panel", flush=True)
    sys.exit(77)

spec = importlib.util.spec_from_file_location(
    "field_check", os.path.join(os.path.dirname(os.path.abspath(__file__)), "field-check.py"))
field = importlib.util.module_from_spec(spec)
spec.loader.exec_module(field)
stop = field.atspi.stop
start_x_server = field.atspi.start_x_server

SKIPPED = 77
APP_NAME = "Orvane ERP"
APP_URI = "application://com.orvane.ERP.desktop"
WATCHER = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"
LAUNCHER = "com.canonical.Unity.LauncherEntry"

problems = []


def problem(text):
    print("FAIL: " + text, flush=True)
    problems.append(text)


def pump():
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait_for(what, probe, seconds=20.0):
    """Runs the bus and polls probe() until it returns something true."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        pump()
        result = probe()
        if result:
            return result
        time.sleep(0.05)
    raise TimeoutError("timed out waiting for " + what)


WATCHER_XML = """
<node>
 <interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg type="s" name="service" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg type="s" name="service" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
  <signal name="StatusNotifierHostUnregistered"/>
 </interface>
</node>"""


NOTIFICATIONS_XML = """
<node>
 <interface name="org.freedesktop.Notifications">
  <method name="Notify">
   <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
   <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
   <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
  </method>
  <method name="CloseNotification"><arg type="u" direction="in"/></method>
  <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  <method name="GetServerInformation">
   <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
   <arg type="s" direction="out"/>
  </method>
 </interface>
</node>"""


class StandInPanel:
    """The panel's watcher with one host, on the session bus, and the dock's
    ear: the items that registered (service name and sender) and the
    counts sent to the dock."""

    def __init__(self, bus):
        self.bus = bus
        self.items = []
        self.dock = []
        self.notices = []  # (summary, body) of each notification asked for
        self._owned = False
        self._registration = None
        self._name = None
        self._dock_subscription = bus.signal_subscribe(None, LAUNCHER, "Update", None, None,
                                                        Gio.DBusSignalFlags.NONE, self._on_dock)
        # The desktop's notifications, which the item's messages go to.
        info = Gio.DBusNodeInfo.new_for_xml(NOTIFICATIONS_XML)
        bus.register_object("/org/freedesktop/Notifications", info.interfaces[0], self._on_notification, None, None)
        Gio.bus_own_name_on_connection(bus, "org.freedesktop.Notifications", Gio.BusNameOwnerFlags.NONE, None, None)

    def start(self):
        info = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML)
        self._registration = self.bus.register_object(WATCHER_PATH, info.interfaces[0], self._on_call,
                                                      self._on_property, None)
        self._name = Gio.bus_own_name_on_connection(self.bus, WATCHER, Gio.BusNameOwnerFlags.NONE,
                                                    self._on_name, None)
        wait_for("the stand-in watcher's name", lambda: self._owned)

    def stop(self):
        if self._name is not None:
            Gio.bus_unown_name(self._name)
            self._name = None
        if self._registration is not None:
            self.bus.unregister_object(self._registration)
            self._registration = None
        self._owned = False
        self.items = []
        pump()

    def _on_notification(self, connection, sender, path, interface, method, parameters, invocation):
        if method == "Notify":
            arguments = parameters.unpack()
            self.notices.append((arguments[3], arguments[4]))
            invocation.return_value(GLib.Variant("(u)", (len(self.notices),)))
        elif method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["body"],)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("stand-in", "test", "1", "1.2")))
        else:
            invocation.return_value(None)

    def _on_name(self, connection, name):
        self._owned = True

    def _on_call(self, connection, sender, path, interface, method, parameters, invocation):
        if method == "RegisterStatusNotifierItem":
            service = parameters.unpack()[0]
            self.items.append((service, sender))
            connection.emit_signal(None, WATCHER_PATH, WATCHER, "StatusNotifierItemRegistered",
                                   GLib.Variant("(s)", (service,)))
        invocation.return_value(None)

    def _on_property(self, connection, sender, path, interface, name):
        if name == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        if name == "ProtocolVersion":
            return GLib.Variant("i", 0)
        return GLib.Variant("as", [service for service, _ in self.items])

    def _on_dock(self, connection, sender, path, interface, signal, parameters):
        uri, properties = parameters.unpack()
        self.dock.append((uri, properties))

    # What a panel reads from the item.

    def item(self):
        return wait_for("the item to register", lambda: self.items[-1] if self.items else None)

    def call(self, service, path, interface, method, arguments, reply_type):
        return self.bus.call_sync(service, path, interface, method, arguments, GLib.VariantType(reply_type),
                                  Gio.DBusCallFlags.NONE, 5000, None).unpack()

    def properties(self, service):
        return self.call(service, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "GetAll",
                         GLib.Variant("(s)", (ITEM,)), "(a{sv})")[0]

    def activate(self, service):
        """A click on the item."""
        self.call(service, "/StatusNotifierItem", ITEM, "Activate", GLib.Variant("(ii)", (10, 10)), "()")

    def menu(self, service):
        """The menu's entries as (id, label, enabled), separators left out."""
        path = self.properties(service)["Menu"]
        self.call(service, path, MENU, "AboutToShow", GLib.Variant("(i)", (0,)), "(b)")
        _, layout = self.call(service, path, MENU, "GetLayout", GLib.Variant("(iias)", (0, -1, [])),
                              "(u(ia{sv}av))")
        entries = []

        def walk(node):
            ident, props, children = node
            if ident != 0 and props.get("type") != "separator" and props.get("visible", True):
                entries.append((ident, props.get("label", "").replace("&", ""), props.get("enabled", True)))
            for child in children:
                walk(child)

        walk(layout)
        return entries

    def click_menu(self, service, label):
        path = self.properties(service)["Menu"]
        for ident, text, _ in self.menu(service):
            if text == label:
                self.call(service, path, MENU, "Event",
                          GLib.Variant("(isvu)", (ident, "clicked", GLib.Variant("i", 0), 0)), "()")
                return
        raise AssertionError("no menu entry " + label)


def tooltip_title(properties):
    icon_name, pixmaps, title, text = properties["ToolTip"]
    return title


def snapshot(items):
    return json.dumps({"owner_name": "Mira", "headline": "Today", "metrics": [], "items": items}).encode()


def orders(*ids):
    return [{"id": i, "section": "Orders", "title": "Order " + i, "subtitle": "Mira"} for i in ids]


def serving(documents):
    """A backend that serves the snapshot `documents[n]` for the n-th request
    (from 0; the last one from then on)."""
    return field.Backend(lambda n: (0, documents[min(n - 1, len(documents) - 1)], ()))


def visible_windows(process):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(process.pid), "--name", "."],
                         capture_output=True, text=True).stdout.split()
    return out


def close_window(process):
    """Ctrl+W in the window, as a user closes it."""
    window = wait_for("the application's window", lambda: visible_windows(process))[-1]
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)
    subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+w"], check=True)


class Run:
    """The application with a settings file and a runtime directory of its own."""

    def __init__(self, application, port, arguments=(), keep_in_panel=False, refresh_minutes=0, panel=None):
        if panel:
            panel.items = []  # those of an earlier run are gone with it
            panel.notices = []
        self._config = tempfile.TemporaryDirectory()
        self._runtime = tempfile.TemporaryDirectory()
        os.makedirs(os.path.join(self._config.name, "Orvane"))
        with open(os.path.join(self._config.name, "Orvane", "Orvane ERP.conf"), "w") as f:
            f.write("[General]\nerpBaseURL=http://127.0.0.1:%d\n" % port)
            if keep_in_panel:
                f.write("keepInPanel=true\n")
            if refresh_minutes:
                f.write("refreshMinutes=%d\n" % refresh_minutes)
        env = dict(os.environ, XDG_CONFIG_HOME=self._config.name, XDG_RUNTIME_DIR=self._runtime.name,
                   QT_QPA_PLATFORM="xcb")
        if "ASAN_OPTIONS" in env:
            # The panel item's D-Bus proxies are made inside Qt, whose libraries
            # keep no frame pointers: unwinding the slow way lets the leak
            # check's suppressions see the Qt function that made each one.
            env["ASAN_OPTIONS"] += ":fast_unwind_on_malloc=0"
        self.process = subprocess.Popen([application, *arguments], env=env)

    def running(self):
        return self.process.poll() is None

    def finish(self):
        stop(self.process)
        self._config.cleanup()
        self._runtime.cleanup()


def check_with_panel(application, panel):
    """The figures go on loading with the window hidden in the panel: a timed
    refresh (every minute) brings two new entries while it is hidden."""
    backend = serving([snapshot(orders("o1", "o2")), snapshot(orders("o1", "o2", "o3", "o4"))])
    run = Run(application, backend.port, keep_in_panel=True, refresh_minutes=1, panel=panel)
    try:
        service, sender = panel.item()
        wait_for("the first load", lambda: backend.count >= 1)
        props = wait_for("the tooltip after the first load",
                         lambda: (lambda p: p if "updated" in tooltip_title(p) else None)(panel.properties(service)))
        # What panels name the item by, to a screen reader and among hidden items.
        if props.get("Title") != APP_NAME:
            problem("the item's title is %r" % props.get("Title"))
        if not tooltip_title(props).startswith(APP_NAME + " — updated "):
            problem("the tooltip is %r" % tooltip_title(props))
        first_icon = props["IconPixmap"]
        if not first_icon or not any(width > 0 and len(data) == width * height * 4
                                     for width, height, data in first_icon):
            problem("the item sent no icon")
        labels = [label for _, label, _ in panel.menu(service)]
        for wanted in ["Open Orvane ERP", "Refresh Now", "Orders", "Inventory", "Finance", "Vendors",
                       "Mark All as Seen", "Quit"]:
            if wanted not in labels:
                problem("the menu has no %r: %r" % (wanted, labels))

        close_window(run.process)
        wait_for("the window to hide", lambda: not visible_windows(run.process))
        said = wait_for("the notice of where the window went", lambda: panel.notices)
        if len(said) != 1 or "still running" not in said[0][0]:
            problem("closing the window first said %r" % said)
        if not run.running():
            problem("closing the window with keepInPanel ended the application")
            return

        # The timed refresh, a minute after the first load, with the window hidden.
        wait_for("the timed refresh", lambda: backend.count >= 2, seconds=80)
        props = wait_for("the tooltip to count two new entries",
                         lambda: (lambda p: p if "2 new" in tooltip_title(p) else None)(panel.properties(service)),
                         seconds=20)
        if props["IconPixmap"] == first_icon:
            problem("the icon did not change with two new entries")
        wait_for("the dock's count of 2", lambda: [p for uri, p in panel.dock if uri == APP_URI
                                                   and p.get("count") == 2 and p.get("count-visible")])
        labels = [label for _, label, _ in panel.menu(service)]
        if "Orders — 2 new" not in labels:
            problem("the menu does not count Orders' new entries: %r" % labels)

        panel.activate(service)
        wait_for("the window to come back on a click", lambda: visible_windows(run.process))
        panel.click_menu(service, "Refresh Now")
        wait_for("the refresh from the menu", lambda: backend.count >= 3)
        # Hidden a second time, it says nothing more.
        close_window(run.process)
        wait_for("the window to hide again", lambda: not visible_windows(run.process))
        panel.click_menu(service, "Mark All as Seen")
        wait_for("the dock's count to clear",
                 lambda: panel.dock and panel.dock[-1][1].get("count-visible") is False)
        if len(panel.notices) != 1:
            problem("hiding the window again said more: %r" % panel.notices)

        panel.click_menu(service, "Quit")
        try:
            code = run.process.wait(10)
            if code != 0:
                problem("Quit in the menu ended with %d" % code)
        except subprocess.TimeoutExpired:
            problem("Quit in the menu did not end the application")
    except TimeoutError as error:
        problem(str(error))
    finally:
        run.finish()
        backend.close()


def check_background_with_panel(application, panel):
    backend = serving([snapshot(orders("o1"))])
    run = Run(application, backend.port, arguments=["--background"], keep_in_panel=True, panel=panel)
    try:
        service, _ = panel.item()
        wait_for("the load without a window", lambda: backend.count >= 1)
        time.sleep(1.0)
        if visible_windows(run.process):
            problem("--background with a panel opened a window")
        panel.activate(service)
        wait_for("the window on a click", lambda: visible_windows(run.process))
        close_window(run.process)
        wait_for("the window to hide", lambda: not visible_windows(run.process))
        # A section of the menu opens the window on that section.
        panel.click_menu(service, "Inventory")
        window = wait_for("the window on Inventory from the menu", lambda: visible_windows(run.process))[-1]

        def window_name():
            return subprocess.run(["xdotool", "getwindowname", window], capture_output=True, text=True).stdout

        # The window may be mapped a moment before its title names the section.
        try:
            wait_for("the window's title to name Inventory", lambda: "Inventory" in window_name(), seconds=10)
        except TimeoutError:
            problem("the menu's Inventory opened %r" % window_name().strip())
        close_window(run.process)
        wait_for("the window to hide", lambda: not visible_windows(run.process))
        if not run.running():
            problem("--background: closing the window with a panel ended the application")
            return
        # The panel goes and stays away: the window comes back rather than
        # leave the application with no way to it.
        panel.stop()
        wait_for("the window without the panel", lambda: visible_windows(run.process), seconds=15)
    except TimeoutError as error:
        problem(str(error))
    finally:
        run.finish()
        backend.close()


def check_panel_comes_later(application, panel):
    backend = serving([snapshot(orders("o1"))])
    run = Run(application, backend.port, panel=panel)
    try:
        wait_for("the window", lambda: visible_windows(run.process))
        panel.start()
        service, _ = panel.item()
        if tooltip_title(panel.properties(service)) == "":
            problem("the item that came later has no tooltip")
    except TimeoutError as error:
        problem(str(error))
    finally:
        run.finish()
        backend.close()


def check_without_panel(application):
    backend = serving([snapshot(orders("o1"))])
    run = Run(application, backend.port, arguments=["--background"], keep_in_panel=True)
    try:
        wait_for("the window of --background without a panel", lambda: visible_windows(run.process))
        close_window(run.process)
        try:
            code = run.process.wait(10)
            if code != 0:
                problem("closing the window ended with %d" % code)
        except subprocess.TimeoutExpired:
            problem("without a panel, closing the window did not end the application")
    except TimeoutError as error:
        problem(str(error))
    finally:
        run.finish()
        backend.close()


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    application = sys.argv[1]
    for tool in ["Xvfb", "xdotool"]:
        if not any(os.access(os.path.join(d, tool), os.X_OK) for d in os.environ.get("PATH", "").split(":")):
            print("SKIP: %s is needed (tools/install-deps.sh installs it)" % tool, flush=True)
            sys.exit(SKIPPED)
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        print("SKIP: no session bus: run under dbus-run-session", flush=True)
        sys.exit(SKIPPED)
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    server, display = start_x_server()
    os.environ["DISPLAY"] = display
    panel = StandInPanel(bus)
    try:
        check_without_panel(application)
        check_panel_comes_later(application, panel)
        panel.stop()
        panel.start()
        check_with_panel(application, panel)
        check_background_with_panel(application, panel)
    finally:
        panel.stop()
        stop(server)
    if problems:
        print("%d problem(s)" % len(problems), flush=True)
        sys.exit(1)
    print("ok", flush=True)


if __name__ == "__main__":
    main()
