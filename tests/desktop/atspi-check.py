#!/usr/bin/python3
"""Reads the real application as a screen reader does: over AT-SPI on D-Bus.

Usage (in a session bus of its own, as ctest runs it):
    dbus-run-session -- /usr/bin/python3 atspi-check.py APPLICATION
    dbus-run-session -- /usr/bin/python3 atspi-check.py --orca APPLICATION

Starts an X server (Xvfb, on a display it picks itself, so that parallel runs
never meet) and the accessibility bus, then the application twice, each time
with a settings file of its own, and checks what an AT-SPI client sees:

- against a backend on 127.0.0.1 that takes the snapshot request and never
  answers while the checks run: Orders says "Loading…", not that there are no
  orders, and Settings reads the connection as "Connecting…", not "Connected";
- against a closed port on 127.0.0.1 (so it ends offline with the demo data):
  the sidebar's rows and roles, the offline banner on the dashboard and on
  Orders, switching places through the action interface alone, a name on
  every button and text field, and the connection read as offline.

With --orca it listens instead: Orca itself runs beside the application
(its settings in a temporary directory, no speech server: its debug log
records every utterance), the keyboard is driven with xdotool, and what Orca
says is checked: the window's title on Orca's read-title command, the place
each shortcut opens, the find field and its match count while typing, the
offline state after F5 with the focus left where it was, an entry with its
badge, meta and unread state, a word on every Tab stop, and the German
interface in German. Without Orca or xdotool it says why and exits 77
(skipped).

Exits 1 on any problem.
"""

import http.server
import os
import re
import shutil
import select
import socket
import subprocess
import sys
import tempfile
import threading
import time

APP_NAME = "Orvane ERP"
WINDOW_TITLE = "Orvane ERP"
PLACES = ["Dashboard", "Orders", "Inventory", "Finance", "Vendors", "Settings"]
OFFLINE_TEXT = "Offline \u2014 showing sample data. Start the backend to sync."
LOADING_TEXT = "Loading\u2026"
NO_ORDERS_TEXT = "No Orders yet"
SNAPSHOT_REQUEST = "GET /api/v1/snapshot"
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


class EndedEarly(Exception):
    """The application is gone: whatever was awaited from it will not come."""


def wait_for(what, probe, seconds=20.0):
    """Polls probe() until it returns something true, for at most `seconds`."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            result = probe()
        except EndedEarly:
            raise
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


class CrawlingBackend:
    """A backend on 127.0.0.1 that reads every request and answers none while
    the test runs, as a backend does that is too slow for the client's patience.

    It keeps each connection open until release() (or `hold_limit` seconds),
    and counts the requests still waiting with the client on the line: a
    client that gives up closes its end, and the count drops."""

    def __init__(self, hold_limit=30.0):
        self.requests = []
        self.waiting = 0
        self._lock = threading.Lock()
        self._released = threading.Event()
        self._hold_limit = hold_limit
        backend = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                self.close_connection = True
                backend._hold(self.requestline, self.connection)

            def log_message(self, *args):
                pass

        self._server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self._server.daemon_threads = True
        self.port = self._server.server_address[1]
        self._thread = threading.Thread(target=self._server.serve_forever, kwargs={"poll_interval": 0.1}, daemon=True)
        self._thread.start()

    def _hold(self, request_line, connection):
        with self._lock:
            self.requests.append(request_line)
            self.waiting += 1
        try:
            deadline = time.monotonic() + self._hold_limit
            while not self._released.is_set() and time.monotonic() < deadline:
                readable, _, _ = select.select([connection], [], [], 0.1)
                if readable:
                    if not connection.recv(1, socket.MSG_PEEK):
                        return  # the client hung up
                    time.sleep(0.1)  # it sent more: left unread, like the rest
        finally:
            with self._lock:
                self.waiting -= 1

    def has_request(self, request):
        with self._lock:
            return any(line.startswith(request + " ") for line in self.requests)

    def release(self):
        self._released.set()
        self._server.shutdown()
        self._server.server_close()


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


def on_screen(node, depth=0):
    """The nodes under `node` (itself included) that are showing along with
    every one of their ancestors. Hidden pages stay in the tree, and a child of
    a hidden widget may still claim to be showing; what a reader reads out is
    what shows all the way up."""
    if "showing" not in states(node):
        return
    yield node
    if depth > 40:
        return
    for child in node:
        if child is not None:
            yield from on_screen(child, depth + 1)


def actions(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return {}
    return {action.getName(i): i for i in range(action.nActions)}


def find(root, role, name=None, nodes=walk):
    for node in nodes(root):
        if node.getRoleName() == role and (name is None or node.name == name):
            return node
    return None


def bus_has(name):
    from gi.repository import Gio, GLib
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                          "NameHasOwner", GLib.Variant("(s)", (name,)), None, Gio.DBusCallFlags.NONE, 5000, None)
    return reply.unpack()[0]


def application_window(process):
    """The window of the application `process`, once it is on the bus."""
    import pyatspi
    desktop = pyatspi.Registry.getDesktop(0)

    def registered():
        if process.poll() is not None:
            raise EndedEarly()
        return next((a for a in desktop if a is not None and a.get_process_id() == process.pid), None)
    app = wait_for("the application '%s' (process %d) on the accessibility bus" % (APP_NAME, process.pid), registered)
    if app.name != APP_NAME:
        problem("the application is named %r on the accessibility bus, expected %r" % (app.name, APP_NAME))
    window = wait_for("its window", lambda: next((w for w in app if w.name == WINDOW_TITLE), None))
    print("application: %r, window: %r (%s)" % (app.name, window.name, window.getRoleName()))
    return window


def sidebar_rows(window):
    sidebar = wait_for("the sidebar list", lambda: find(window, "list"))
    return sidebar, [child for child in sidebar]


def open_place(window, rows, place):
    """Chooses `place` through its sidebar row's accessibility action alone (no
    pointer, no keyboard). True once the row is selected and the window is
    named after the place, as it is for every place but the dashboard."""
    row = next((r for r in rows if r.name == place), None)
    if row is None:
        problem("no sidebar row %r" % place)
        return False
    row_actions = actions(row)
    print("actions of the %s row: %r" % (place, sorted(row_actions)))
    if not row_actions:
        problem("the %s row offers no action" % place)
        return False
    name = "Toggle" if "Toggle" in row_actions else sorted(row_actions)[0]
    if not row.queryAction().doAction(row_actions[name]):
        problem("the %s row's action %r was refused" % (place, name))
        return False
    try:
        wait_for("the %s row selected and the window named %r" % (place, place),
                 lambda: "selected" in states(row) and window.name == place, seconds=10)
    except TimeoutError as error:
        problem("the action %r on the %s row did not open %s (%s)" % (name, place, place, error))
        return False
    return True


def connection_state(window):
    """The value of the Status group's Connection row on the Settings screen."""
    status = wait_for("the Settings screen's Status group",
                      lambda: next((n for n in on_screen(window) if n.name == "Status"), None), seconds=10)
    values = [n.name for n in status if n.getRoleName() == "label"]
    print("Status group: %r" % values)
    if len(values) < 2 or values[0] != "Connection" or not values[1]:
        problem("the Status group reads %r, expected 'Connection' and its state" % values)
        return None
    return values[1]


def shown_texts(window):
    """Every name and description a reader can reach on screen."""
    texts = []
    for node in on_screen(window):
        texts += [t for t in (node.name, node.description) if t]
    return texts


def check_while_loading(window, backend):
    """The first load waits on a backend that does not answer: nothing on
    screen may claim what only its answer can tell."""
    wait_for("the snapshot request at the backend", lambda: backend.has_request(SNAPSHOT_REQUEST), seconds=10)
    asked = time.monotonic()
    _, rows = sidebar_rows(window)

    if open_place(window, rows, "Orders"):
        def settled():  # whichever page the screen shows: loading, empty or the list
            texts = shown_texts(window)
            shows_page = LOADING_TEXT in texts or any(NO_ORDERS_TEXT in t for t in texts)
            return texts if shows_page or find(window, "list", "Orders", nodes=on_screen) else None
        try:
            texts = wait_for("the Orders screen's content", settled, seconds=10)
        except TimeoutError as error:
            problem(str(error))
            texts = shown_texts(window)
        print("Orders while loading: %r" % texts)
        if any(NO_ORDERS_TEXT in t for t in texts):
            problem("Orders says %r while its first load is still waiting" % NO_ORDERS_TEXT)
        if not find(window, "label", LOADING_TEXT, nodes=on_screen):
            problem("Orders does not say %r while its first load is waiting" % LOADING_TEXT)

    if open_place(window, rows, "Settings"):
        connection = connection_state(window)
        if connection is not None and connection != "Connecting\u2026":
            problem("the connection reads %r while the first load is still waiting, expected 'Connecting\u2026'"
                    % connection)
        if "Connected" in shown_texts(window):
            problem("Settings says 'Connected' while the first load is still waiting")

    # All of the above was read while the application was still waiting on
    # the request: it has not hung up (its time-out is far longer).
    print("checked %.1f s after the snapshot request; requests: %r" % (time.monotonic() - asked, backend.requests))
    if backend.waiting < 1:
        problem("the application no longer waits on the snapshot request, so the checks above prove nothing")


def check_offline(window):
    """The startup load fails against a closed port."""
    # The sidebar: one list of the six places, each a list item with its name.
    sidebar, rows = sidebar_rows(window)
    print("sidebar: %r (%s): %r" % (sidebar.name, sidebar.getRoleName(), [(r.name, r.getRoleName()) for r in rows]))
    if not sidebar.name:
        problem("the sidebar list has no name")
    if [r.name for r in rows] != PLACES:
        problem("sidebar rows are %r, expected %r" % ([r.name for r in rows], PLACES))
    for row in rows:
        if row.getRoleName() != "list item":
            problem("sidebar row %r has the role %r" % (row.name, row.getRoleName()))

    # The window is a frame, where screen readers read its title.
    if window.getRoleName() != "frame":
        problem("the window's role is %r, expected 'frame'" % window.getRoleName())

    # The offline banner on the dashboard, once the startup load has failed: a
    # button whose press opens the settings.
    banner = wait_for("the offline banner", lambda: next(
        (n for n in on_screen(window) if n.name == OFFLINE_TEXT), None))
    print("offline banner: %r (%s), %r" % (banner.name, banner.getRoleName(), banner.description))
    if banner.getRoleName() != "push button" or "Press" not in actions(banner):
        problem("the offline banner is a %r with the actions %r, expected a push button to press"
                % (banner.getRoleName(), sorted(actions(banner))))
    if not re.match(r"^.+[.!?\u2026] Opens the settings", banner.description or ""):
        problem("the offline banner's description runs its message into the rest: %r" % banner.description)

    # A metric card is one line, label with value, no pieces of it apart.
    card = find(window, "label", "Orders: 27, open", nodes=on_screen)
    if card is None or card.childCount:
        problem("the Orders card is not read as one line 'Orders: 27, open' (%r)" % card)

    # And on a section: the banner sits on the Orders screen itself, beside its list.
    if open_place(window, rows, "Orders"):
        orders = wait_for("the Orders list on screen", lambda: find(window, "list", "Orders", nodes=on_screen),
                          seconds=10)
        screen = orders.parent
        texts = [t for n in on_screen(screen) for t in (n.name, n.description) if t]
        print("Orders offline: %r" % texts)
        if OFFLINE_TEXT not in texts:
            problem("the Orders screen does not show the offline banner %r" % OFFLINE_TEXT)

    if not open_place(window, rows, "Settings"):
        return
    connection = connection_state(window)
    if connection is not None and connection != "Offline (demo)":
        problem("the connection reads %r, expected 'Offline (demo)'" % connection)

    # Every button and text field on screen has a name; the address field reads back its text.
    named = []
    for node in on_screen(window):
        role = node.getRoleName()
        if role not in INTERACTIVE_ROLES:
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


def stop(process):
    """Ends `process`: asked first, then killed if it has not gone in ten seconds."""
    process.terminate()
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def run_application(application, port, check, listen=None, environment=None):
    """Runs the application against 127.0.0.1:`port` with a settings file and
    a runtime directory of its own, and `check`s its window; then, given
    `listen`, hands it the process too."""
    with tempfile.TemporaryDirectory() as config, tempfile.TemporaryDirectory() as runtime:
        os.makedirs(os.path.join(config, "Orvane"))
        with open(os.path.join(config, "Orvane", "Orvane ERP.conf"), "w") as f:
            f.write("[General]\nerpBaseURL=http://127.0.0.1:%d\n" % port)
        env = dict(os.environ, XDG_CONFIG_HOME=config, XDG_RUNTIME_DIR=runtime,
                   QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", **(environment or {}))
        app = subprocess.Popen([application], env=env)
        try:
            check(application_window(app))
            if listen:
                listen(app)
        except TimeoutError as error:
            problem(str(error))
        except EndedEarly:
            pass  # told below
        finally:
            if app.poll() is not None:
                problem("the application ended early (exit %s)" % app.returncode)
            stop(app)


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


# -- Listening with Orca ---------------------------------------------------

SKIPPED = 77
# "SPEECH OUTPUT: 'Orders.'{'established': False}": the text, then the voice.
ORCA_SAYS = re.compile(r"SPEECH OUTPUT: '(.*?)'(?= voice=|\{|\[|\s*$)")
# Orca's read-title command in its desktop layout: Orca (Insert) + KP_Enter.
READ_TITLE = "KP_Insert+KP_Enter"
GERMAN_OFFLINE_TEXT = "Offline \u2013 Beispieldaten werden angezeigt. Starten Sie das Backend zum Synchronisieren."


class Orca:
    """Orca itself, its preferences in a temporary directory and every
    utterance from its debug log. The log goes to a terminal of the test's
    own, which Orca writes line by line (to a file it writes in blocks, late)."""

    def __init__(self, directory):
        prefs = os.path.join(directory, "orca")
        os.makedirs(prefs)
        # Orca opens the terminal by name: its other end stays open here
        # until Orca has gone, or the terminal would close before it starts.
        self._master, self._slave = os.openpty()
        self._lines = []
        self._lock = threading.Lock()
        self.process = subprocess.Popen(["orca", "--replace", "--user-prefs", prefs, "--debug-file",
                                         os.ttyname(self._slave)],
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        threading.Thread(target=self._read, daemon=True).start()
        self.heard = 0
        wait_for("Orca to speak", lambda: "Screen reader on." in self.utterances(), seconds=30)

    def _read(self):
        pending = b""
        while True:
            try:
                chunk = os.read(self._master, 65536)
            except OSError:
                return  # Orca has gone
            if not chunk:
                return
            pending += chunk
            *complete, pending = pending.split(b"\r\n")
            said = [m.group(1) for m in map(ORCA_SAYS.search, (line.decode("utf-8", "replace") for line in complete))
                    if m]
            with self._lock:
                self._lines += said

    def utterances(self):
        with self._lock:
            return list(self._lines)

    def listen(self, settle=1.0, seconds=8.0):
        """What Orca said since the last call, once it has been quiet for
        `settle` seconds; its echo of the keys pressed left out."""
        deadline = time.monotonic() + seconds
        count, quiet_since = -1, time.monotonic()
        while time.monotonic() < deadline:
            said = self.utterances()
            if len(said) != count:
                count, quiet_since = len(said), time.monotonic()
            elif time.monotonic() - quiet_since >= settle:
                break
            time.sleep(0.1)
        said = self.utterances()
        new, self.heard = said[self.heard:], len(said)
        return [u for u in new if not u.endswith(" ")]  # key echo: "tab ", "left control "

    def stop(self):
        stop(self.process)
        os.close(self._slave)
        os.close(self._master)


def press(orca, keys, settle=1.0, expect=None):
    """Presses `keys` (xdotool's names) and returns what Orca said after them;
    given `expect`, it waits up to 8 s for an utterance containing it first
    (the application may wait on Orca's answer to a key before it acts)."""
    orca.listen(settle=0.3, seconds=3)  # what came before is not theirs
    subprocess.run(["xdotool", "key", "--delay", "80", keys], check=True)
    if expect:
        try:
            wait_for("Orca to say %r" % expect, lambda: any(expect in u for u in orca.utterances()[orca.heard:]),
                     seconds=8)
        except TimeoutError:
            pass  # told by the caller, with what was said instead
    said = orca.listen(settle=settle)
    print("  %-22s -> %r" % (keys, said), flush=True)
    return said


def type_text(orca, text):
    orca.listen(settle=0.3, seconds=3)
    subprocess.run(["xdotool", "type", "--delay", "120", text], check=True)
    said = orca.listen(settle=1.2)
    print("  %-22s -> %r" % ("type " + text, said), flush=True)
    return said


def heard(said, text):
    return any(text in u for u in said)


def focus_window(process):
    """Gives the application's window the keyboard (there is no window
    manager to do it); returns the X window."""
    def found():
        if process.poll() is not None:
            raise EndedEarly()
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(process.pid), "--name", "."],
                             capture_output=True, text=True).stdout.split()
        return out[-1] if out else None
    window = wait_for("the application's X window", found)
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)
    return window


def check_heard_offline(orca, process):
    """English, offline against a closed port: the whole walk, heard."""
    window = focus_window(process)
    wm_class = subprocess.run(["xprop", "-id", window, "WM_CLASS"], capture_output=True, text=True).stdout
    print("WM_CLASS: %s" % wm_class.strip())
    if '"com.orvane.ERP"' not in wm_class:
        problem("the window's class %r lost the instance the desktop entry matches" % wm_class.strip())

    said = orca.listen(settle=1.5, seconds=15)
    print("  %-22s -> %r" % ("(start)", said))
    if not heard(said, "notification " + OFFLINE_TEXT):
        problem("going offline at start was not announced: %r" % said)

    said = press(orca, READ_TITLE)
    if said[:1] != [WINDOW_TITLE]:
        problem("Orca's read-title command says %r, expected %r" % (said, WINDOW_TITLE))

    # Each shortcut names the place it opened.
    shortcuts = [("ctrl+%d" % (i + 1), place) for i, place in enumerate(PLACES)] + [("ctrl+1", "Dashboard"),
                                                                                    ("ctrl+comma", "Settings")]
    for keys, place in shortcuts:
        said = press(orca, keys, expect=place)
        if not heard(said, place):
            problem("%s opened %s without saying so: %r" % (keys, place, said))

    # No silent Tab stop: every stop of each screen says something of its own.
    for keys, place, stops in (("ctrl+1", "Dashboard", 8), ("ctrl+6", "Settings", 7), ("ctrl+2", "Orders", 4)):
        press(orca, keys, expect=place)
        for stop in range(stops):
            said = press(orca, "Tab")
            if not said:
                problem("Tab stop %d on %s is silent" % (stop + 1, place))

    # A shortcut to the place already shown, pressed from a stop inside it,
    # says the place too.
    press(orca, "ctrl+1", expect="Dashboard")
    press(orca, "Tab")
    press(orca, "Tab")
    said = press(orca, "ctrl+1", expect="Dashboard")
    if not heard(said, "Dashboard"):
        problem("ctrl+1 with the dashboard shown did not say so: %r" % said)

    # The offline state after F5, the focus left where it was.
    press(orca, "ctrl+2")
    said = press(orca, "F5", settle=1.5, expect=OFFLINE_TEXT)
    if not heard(said, OFFLINE_TEXT):
        problem("F5 offline did not announce the offline state: %r" % said)
    if any(u == "Places." or "push button" in u for u in said):
        problem("F5 moved the focus: %r" % said)

    # Find: the field, then the count as typing narrows the list.
    said = press(orca, "ctrl+f", expect="Find")
    if not heard(said, "Find"):
        problem("Ctrl+F did not say the find field: %r" % said)
    said = type_text(orca, "so-1188")
    if not any(re.search(r"^notification \d+ of \d+", u) for u in said):
        problem("typing into the find field did not say the match count: %r" % said)
    said = type_text(orca, "zz")
    if not heard(said, "No matches"):
        problem("typing a text that matches nothing did not say 'No matches': %r" % said)
    press(orca, "Escape")

    # Entering the list reads its first entry whole: title, subtitle, badge,
    # meta and unread state.
    press(orca, "ctrl+2", expect="Orders")
    said = []
    for _ in range(4):
        said = press(orca, "Tab")
        if heard(said, "SO-1188"):
            break
    entry = next((u for u in said if "SO-1188" in u), "")
    for part in ("Acme Corp", "Open, Open", "Unread"):
        if part not in entry:
            problem("the first order is read without %r: %r" % (part, said))

    # Enter on the offline banner opens Settings at the address field.
    press(orca, "ctrl+1", expect="Dashboard")
    said = []
    for _ in range(4):
        said = press(orca, "Tab")
        if heard(said, OFFLINE_TEXT):
            break
    if not any(OFFLINE_TEXT in u and "push button" in u for u in said):
        problem("the offline banner is not read as a button: %r" % said)
    said = press(orca, "Return", expect="Base URL")
    if not heard(said, "Base URL"):
        problem("Enter on the offline banner did not land on the address field: %r" % said)


def check_heard_german(orca, process):
    """German: what the application says, it says in German."""
    focus_window(process)
    orca.listen(settle=1.5, seconds=15)
    said = press(orca, "ctrl+2", expect="Aufträge")
    if not heard(said, "Aufträge"):
        problem("Ctrl+2 in German did not say 'Aufträge': %r" % said)
    said = press(orca, "F5", settle=1.5, expect=GERMAN_OFFLINE_TEXT)
    if not heard(said, GERMAN_OFFLINE_TEXT):
        problem("F5 offline in German did not announce %r: %r" % (GERMAN_OFFLINE_TEXT, said))
    press(orca, "ctrl+f", expect="Suchen")
    said = type_text(orca, "zz")
    if not heard(said, "Keine Treffer"):
        problem("the German find count was not said: %r" % said)


def main_orca(application):
    missing = [tool for tool in ("orca", "xdotool", "xprop") if shutil.which(tool) is None]
    if missing:
        print("SKIP: %s not installed (tools/install-deps.sh installs them)" % ", ".join(missing))
        return SKIPPED
    started = time.monotonic()
    x_server, display = start_x_server()
    os.environ["DISPLAY"] = display
    launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
    orca = None
    try:
        with tempfile.TemporaryDirectory() as directory:
            wait_for("the accessibility bus", lambda: bus_has("org.a11y.Bus"), seconds=15)
            try:
                orca = Orca(directory)
            except (TimeoutError, OSError) as error:
                print("SKIP: Orca does not run here (%s)" % error)
                return SKIPPED
            print("-- heard, offline: the backend's port is closed", flush=True)
            run_application(application, closed_port(), lambda window: None,
                            listen=lambda process: check_heard_offline(orca, process))
            print("-- heard in German", flush=True)
            run_application(application, closed_port(), lambda window: None,
                            listen=lambda process: check_heard_german(orca, process),
                            environment={"LANGUAGE": "de", "LANG": "de_DE.UTF-8", "LC_ALL": "de_DE.UTF-8"})
    except TimeoutError as error:
        problem(str(error))
    finally:
        if orca:
            orca.stop()
        launcher.terminate()
        launcher.wait(10)
        x_server.terminate()
        x_server.wait(10)
    print("%d problem(s) in %.1f s" % (len(problems), time.monotonic() - started))
    return 1 if problems else 0


def main():
    if sys.argv[1] == "--orca":
        return main_orca(sys.argv[2])
    application = sys.argv[1]
    started = time.monotonic()
    x_server, display = start_x_server()
    os.environ["DISPLAY"] = display
    launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
    try:
        wait_for("the accessibility bus", lambda: bus_has("org.a11y.Bus"), seconds=15)

        print("-- while the first load waits on a backend that does not answer", flush=True)
        backend = CrawlingBackend()
        try:
            run_application(application, backend.port, lambda window: check_while_loading(window, backend))
        finally:
            backend.release()

        print("-- offline: the backend's port is closed", flush=True)
        run_application(application, closed_port(), check_offline)
    except TimeoutError as error:
        problem(str(error))
    finally:
        launcher.terminate()
        launcher.wait(10)
        x_server.terminate()
        x_server.wait(10)
    print("%d problem(s) in %.1f s" % (len(problems), time.monotonic() - started))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
