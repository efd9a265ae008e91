#!/usr/bin/python3
"""The real application against backends and networks as they are in the
field, read over AT-SPI as atspi-check.py reads it (and with its helpers).

Usage (in a session bus of its own, as ctest runs it):
    dbus-run-session -- /usr/bin/python3 field-check.py APPLICATION [UPDATE_HOST]

Each case runs the application once, with a backend on 127.0.0.1 of its own:

- a late answer: the startup load's answer is held while a refresh fetches
  fresh figures; when the held answer finally comes, the fresh ones stay;
- long texts: a 5 MB headline and entries with 50 KB titles, none with a
  space; the window keeps answering and shows the headline cut;
- a snapshot sent with gzip at a ratio far above 100:1 loads;
- an update host that accepts the connection and never answers (through a
  proxy that does so): Settings reads "Connected" as soon as the snapshot is
  in, and the refresh fetches again at once, while the check still waits; a
  build whose update host (UPDATE_HOST, the one it was built with) is empty
  or under ".invalid" opens no connection for it at all, through three loads,
  and Settings says that it checks for no updates;
- nginx serving the snapshot as a static file, with the ETag and
  Last-Modified it sends of itself: a refresh asks with If-None-Match, nginx
  answers 304, the figures stay and Settings reads "Connected";
- names from many countries, found in Orders as typed on a plain keyboard
  (xdotool types into the find field): "bjorn" finds Bjørn, "istanbul"
  İSTANBUL, "strasse" Straße, and nothing else.

Exits 1 on any problem.
"""

import gzip
import http.server
import shutil
import subprocess
import tempfile
import importlib.util
import json
import os
import socket
import sys
import threading
import time

spec = importlib.util.spec_from_file_location(
    "atspi_check", os.path.join(os.path.dirname(os.path.abspath(__file__)), "atspi-check.py"))
atspi = importlib.util.module_from_spec(spec)
spec.loader.exec_module(atspi)
problem = atspi.problem
wait_for = atspi.wait_for


def snapshot(headline, items=(), metrics=()):
    return json.dumps({"owner_name": "Mira", "headline": headline, "metrics": list(metrics),
                       "items": list(items)}).encode()


class Backend:
    """Answers /api/v1/snapshot with what `answer(n)` returns for the n-th
    request (from 1): (delay in seconds, body, extra headers)."""

    def __init__(self, answer):
        self.count = 0
        self._lock = threading.Lock()
        backend = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_GET(self):
                if not self.path.startswith("/api/v1/snapshot"):
                    self.send_error(404)
                    return
                with backend._lock:
                    backend.count += 1
                    n = backend.count
                delay, body, headers = answer(n)
                time.sleep(delay)
                try:
                    self.send_response(200)
                    self.send_header("Content-Type", "application/json")
                    self.send_header("Content-Length", str(len(body)))
                    self.send_header("Connection", "close")
                    for name, value in headers:
                        self.send_header(name, value)
                    self.end_headers()
                    self.wfile.write(body)
                except OSError:
                    pass  # the client gave up on this one

            def log_message(self, *args):
                pass

        self._server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self._server.daemon_threads = True
        self.port = self._server.server_address[1]
        threading.Thread(target=self._server.serve_forever, kwargs={"poll_interval": 0.1}, daemon=True).start()

    def requests(self):
        with self._lock:
            return self.count

    def close(self):
        self._server.shutdown()
        self._server.server_close()


class SilentProxy:
    """Accepts every connection and never says a word, like a firewall that
    lets the handshake through and drops the rest."""

    def __init__(self):
        self._socket = socket.socket()
        self._socket.bind(("127.0.0.1", 0))
        self._socket.listen(16)
        self.port = self._socket.getsockname()[1]
        self.held = []
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                connection, _ = self._socket.accept()
            except OSError:
                return
            self.held.append(connection)

    def close(self):
        self._socket.close()
        for connection in self.held:
            connection.close()


def refresh(window):
    button = wait_for("the Refresh button", lambda: atspi.find(window, "push button", "Refresh",
                                                               nodes=atspi.on_screen), seconds=10)
    action = atspi.actions(button)
    button.queryAction().doAction(action.get("Press", 0))


def label_on_screen(window, text):
    return atspi.find(window, "label", text, nodes=atspi.on_screen)


def expect_connected(window, after):
    """Opens Settings and expects its connection to read "Connected"."""
    _, rows = atspi.sidebar_rows(window)
    if atspi.open_place(window, rows, "Settings"):
        connection = atspi.connection_state(window)
        if connection != "Connected":
            problem("the connection reads %r after %s" % (connection, after))


def run(application, backend, check, extra_env=None, listen=None):
    with_env = dict(extra_env or {})
    saved = {k: os.environ.get(k) for k in with_env}
    os.environ.update(with_env)
    try:
        atspi.run_application(application, backend.port, check, listen=listen)
    finally:
        for k, v in saved.items():
            if v is None:
                os.environ.pop(k, None)
            else:
                os.environ[k] = v
        backend.close()


def late_answer(application):
    print("-- a late answer after a refresh", flush=True)
    held_for = 6.0
    stale, fresh = "Stale figures", "Fresh figures"
    backend = Backend(lambda n: (held_for, snapshot(stale), []) if n == 1 else (0, snapshot(fresh), []))

    def check(window):
        wait_for("the startup load's request", lambda: backend.requests() >= 1, seconds=15)
        asked = time.monotonic()
        refresh(window)
        wait_for("the fresh figures", lambda: label_on_screen(window, fresh), seconds=10)
        time.sleep(max(0.0, asked + held_for + 2.0 - time.monotonic()))
        if label_on_screen(window, stale) or not label_on_screen(window, fresh):
            problem("the held answer replaced the fresh figures")
        print("requests: %d; shown after the held answer's time: fresh" % backend.requests())
    run(application, backend, check)


def long_texts(application):
    print("-- a 5 MB headline and 50 KB titles without a space", flush=True)
    headline = "x" * (5 << 20)
    items = [{"id": "i%d" % i, "section": "Orders", "title": "t" * 50_000, "subtitle": "s" * 50_000}
             for i in range(40)]
    metrics = [{"id": "m", "label": "l" * 50_000, "value": "v" * 50_000, "detail": "d" * 50_000}]
    body = snapshot(headline, items, metrics)
    backend = Backend(lambda n: (0, body, []))

    def check(window):
        wait_for("the snapshot request", lambda: backend.requests() >= 1, seconds=15)
        shown = wait_for("the headline on the dashboard", lambda: next(
            (n for n in atspi.on_screen(window) if n.getRoleName() == "label" and n.name.startswith("xxxx")), None),
            seconds=20)
        print("headline shown: %d characters" % len(shown.name))
        if len(shown.name) > 4096:
            problem("the dashboard lays out a headline of %d characters" % len(shown.name))
        started = time.monotonic()
        expect_connected(window, "loading long texts")
        print("Settings answered in %.1f s" % (time.monotonic() - started))
    run(application, backend, check)


def compressed(application):
    print("-- a snapshot sent with gzip at a high ratio", flush=True)
    plain = snapshot("Compressed figures") + b" " * (25 << 20)
    packed = gzip.compress(plain, 9)
    print("gzip: %d bytes for %d (%.0f:1)" % (len(packed), len(plain), len(plain) / len(packed)))
    backend = Backend(lambda n: (0, packed, [("Content-Encoding", "gzip")]))

    def check(window):
        wait_for("the compressed figures", lambda: label_on_screen(window, "Compressed figures"), seconds=20)
        expect_connected(window, "a gzip answer")
    run(application, backend, check)


def checks_for_updates(host):
    """Whether a build with this update host asks it: an empty one and one
    under the reserved name "invalid" are never looked up."""
    host = host.rstrip(".").lower()
    return bool(host) and host != "invalid" and not host.endswith(".invalid")


def silent_update_host(application):
    asked = checks_for_updates(UPDATE_HOST)
    if asked:
        print("-- an update host that never answers", flush=True)
    else:
        print("-- an update host that is never asked (%r)" % UPDATE_HOST, flush=True)
    backend = Backend(lambda n: (0, snapshot("Figures %d" % n), []))
    proxy = SilentProxy()
    address = "http://127.0.0.1:%d" % proxy.port

    def check(window):
        wait_for("the snapshot", lambda: label_on_screen(window, "Figures 1"), seconds=15)
        if asked:
            wait_for("the update check at the silent host", lambda: proxy.held, seconds=10)
        _, rows = atspi.sidebar_rows(window)
        if atspi.open_place(window, rows, "Settings"):
            try:
                wait_for("'Connected'", lambda: atspi.connection_state(window) == "Connected", seconds=4)
            except TimeoutError:
                problem("Settings reads %r while only the update check waits" % atspi.connection_state(window))
            if not asked:
                try:
                    wait_for("'Updates are not checked in this build.'",
                             lambda: label_on_screen(window, "Updates are not checked in this build."), seconds=4)
                except TimeoutError:
                    problem("Settings does not say that this build checks for no updates")
        # Back to the dashboard, whose window title is the application's own.
        dashboard = next(r for r in rows if r.name == "Dashboard")
        dashboard.queryAction().doAction(atspi.actions(dashboard).get("Toggle", 0))
        wait_for("the dashboard", lambda: "selected" in atspi.states(dashboard), seconds=10)
        for n in (2, 3):
            started = time.monotonic()
            try:
                wait_for("refresh %d" % n, lambda: refresh(window) or backend.requests() >= n, seconds=4)
            except TimeoutError:
                problem("the refresh stays unavailable while the update check waits (%d requests)"
                        % backend.requests())
                return
            print("refresh %d fetched in %.1f s" % (n, time.monotonic() - started))
        if not asked:
            # Every connection the application opens but the backend's goes to the proxy.
            if proxy.held:
                problem("%d connection(s) for an update host this build never asks" % len(proxy.held))
            else:
                print("no connection for the update host after three loads")
    try:
        run(application, backend, check,
            {"https_proxy": address, "http_proxy": address, "no_proxy": "127.0.0.1,localhost"})
    finally:
        proxy.close()


class Nginx:
    """nginx on 127.0.0.1 in one process of its own, serving `body` as the file
    api/v1/snapshot and logging each request's status and If-None-Match."""

    def __init__(self, body):
        self._folder = tempfile.TemporaryDirectory()
        root = os.path.join(self._folder.name, "root")
        os.makedirs(os.path.join(root, "api", "v1"))
        with open(os.path.join(root, "api", "v1", "snapshot"), "wb") as f:
            f.write(body)
        self.log = os.path.join(self._folder.name, "access.log")
        with socket.socket() as probe:  # a free port, taken again at once by nginx
            probe.bind(("127.0.0.1", 0))
            self.port = probe.getsockname()[1]
        config = os.path.join(self._folder.name, "nginx.conf")
        with open(config, "w") as f:
            f.write("""daemon off;
master_process off;
pid %(dir)s/nginx.pid;
error_log %(dir)s/error.log;
events { }
http {
    log_format validators '$status "$http_if_none_match" "$http_if_modified_since"';
    access_log %(log)s validators;
    client_body_temp_path %(dir)s/body;
    proxy_temp_path %(dir)s/proxy;
    fastcgi_temp_path %(dir)s/fastcgi;
    uwsgi_temp_path %(dir)s/uwsgi;
    scgi_temp_path %(dir)s/scgi;
    default_type application/json;
    server {
        listen 127.0.0.1:%(port)d;
        root %(root)s;
    }
}
""" % {"dir": self._folder.name, "log": self.log, "port": self.port, "root": root})
        self._process = subprocess.Popen(["nginx", "-p", self._folder.name, "-c", config],
                                         stderr=subprocess.DEVNULL)
        wait_for("nginx listening", self._listening, seconds=10)

    def _listening(self):
        try:
            socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
            return True
        except OSError:
            return self._process.poll() is not None and problem("nginx ended (exit %s)" % self._process.returncode)

    def requests(self):
        """Each request logged so far, as (status, If-None-Match), leaving out
        the probe that found the port open."""
        try:
            with open(self.log) as f:
                rows = [line.split(" ", 1) for line in f.read().splitlines()]
        except FileNotFoundError:
            return []
        return [(status, rest.split('"')[1]) for status, rest in rows if status != "400"]

    def close(self):
        atspi.stop(self._process)
        self._folder.cleanup()


def static_file_server(application):
    print("-- nginx serving the snapshot as a static file", flush=True)
    if not shutil.which("nginx"):
        print("SKIP: nginx is not installed (tools/install-deps.sh installs it)")
        return
    figures = "Figures from a file"
    backend = Nginx(snapshot(figures))

    def check(window):
        wait_for("the figures", lambda: label_on_screen(window, figures), seconds=15)
        wait_for("the first request logged", lambda: backend.requests(), seconds=5)
        refresh(window)
        wait_for("a second request logged", lambda: len(backend.requests()) >= 2, seconds=10)
        (first, _), (second, asked) = backend.requests()[:2]
        print("nginx logged: %s, then %s with If-None-Match %r" % (first, second, asked))
        if first != "200" or second != "304" or asked in ("", "-"):
            problem("the refresh was not answered 304 to an If-None-Match (logged %r)" % backend.requests())
        time.sleep(0.5)
        if not label_on_screen(window, figures):
            problem("the figures went after a 304")
        expect_connected(window, "a 304")
    run(application, backend, check)


def real_names(application):
    print("-- finding names from many countries as typed", flush=True)
    if not shutil.which("xdotool"):
        print("SKIP: xdotool is not installed (tools/install-deps.sh installs it)")
        return
    names = ["Bjørn Hansen", "Stanisław Wójcik", "İSTANBUL Plak", "Straßenbahn Süd", "Ørsted A/S",
             "Đorđe Balašević", "Acme Corp"]
    items = [{"id": "o%d" % i, "section": "Orders", "title": name, "subtitle": "Invoice %d" % i}
             for i, name in enumerate(names)]
    backend = Backend(lambda n: (0, snapshot("Many countries", items), []))
    typed = {"bjorn": ["Bjørn Hansen"], "stanislaw": ["Stanisław Wójcik"], "istanbul": ["İSTANBUL Plak"],
             "ISTANBUL": ["İSTANBUL Plak"], "strasse": ["Straßenbahn Süd"], "orsted": ["Ørsted A/S"],
             "dorde": ["Đorđe Balašević"]}
    state = {}

    def check(window):
        wait_for("the figures", lambda: label_on_screen(window, "Many countries"), seconds=15)
        _, rows = atspi.sidebar_rows(window)
        if atspi.open_place(window, rows, "Orders"):
            state["window"] = window

    def shown(window):
        listed = atspi.find(window, "list", "Orders", nodes=atspi.on_screen)
        if listed is None:
            return None
        return sorted(name for name in names
                      if any(n.getRoleName() == "list item" and name in n.name for n in listed))

    def find(process):
        window = state.get("window")
        if window is None:
            return
        atspi.focus_window(process)
        subprocess.run(["xdotool", "key", "--delay", "80", "ctrl+f"], check=True)
        for text, expected in typed.items():
            subprocess.run(["xdotool", "key", "--delay", "40", "ctrl+a", "BackSpace"], check=True)
            subprocess.run(["xdotool", "type", "--delay", "60", text], check=True)
            try:
                wait_for("%r to find %r" % (text, expected), lambda: shown(window) == sorted(expected), seconds=5)
                print("%-10s finds %r" % (text, expected))
            except TimeoutError:
                problem("%r finds %r, expected %r" % (text, shown(window), expected))
    run(application, backend, check, listen=find)


UPDATE_HOST = ""


def main():
    global UPDATE_HOST
    application = sys.argv[1]
    # The update host the binary was built with, which decides whether it asks one.
    UPDATE_HOST = sys.argv[2] if len(sys.argv) > 2 else ""
    started = time.monotonic()
    x_server, display = atspi.start_x_server()
    os.environ["DISPLAY"] = display
    import subprocess
    launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
    try:
        wait_for("the accessibility bus", lambda: atspi.bus_has("org.a11y.Bus"), seconds=15)
        for case in (late_answer, long_texts, compressed, silent_update_host, static_file_server, real_names):
            try:
                case(application)
            except TimeoutError as error:
                problem("%s: %s" % (case.__name__, error))
    finally:
        launcher.terminate()
        launcher.wait(10)
        x_server.terminate()
        x_server.wait(10)
    print("%d problem(s) in %.1f s" % (len(atspi.problems), time.monotonic() - started))
    return 1 if atspi.problems else 0


if __name__ == "__main__":
    sys.exit(main())
