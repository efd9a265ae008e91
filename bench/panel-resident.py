#!/usr/bin/python3
"""What the application costs while it sits in the panel all day.

Usage (in a session bus of its own):
    dbus-run-session -- /usr/bin/python3 bench/panel-resident.py APPLICATION [SECONDS]

Under an X server of its own, beside the stand-in panel of the desktop tests
(tests/desktop/panel-check.py), with refresh off and no backend listening (the
offline demo):

- the resident application, started with --background and left alone: its
  wake-ups (context switches of all its threads) and processor time over
  SECONDS (60 unless given) once it has settled, and its resident memory;
- the same application with its window shown, its resident memory, next to it;
- from starting the process to its item registered with the panel
  (--background), next to from starting it to its window mapped (a normal
  start), alternating, median of five.

Prints one Markdown table, ready for docs/performance.md.
"""

import importlib.util
import os
import statistics
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location(
    "panel_check", os.path.join(here, "..", "tests", "desktop", "panel-check.py"))
panel_check = importlib.util.module_from_spec(spec)
spec.loader.exec_module(panel_check)
Gio = panel_check.Gio
wait_for = panel_check.wait_for

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
PAGE = os.sysconf("SC_PAGE_SIZE")


def switches(pid):
    """Context switches so far, per thread."""
    counts = {}
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/status" % (pid, task)) as f:
                counts[task] = sum(int(line.split()[1]) for line in f
                                   if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")))
        except FileNotFoundError:
            pass  # the thread ended meanwhile
    return counts


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def resident_mb(pid):
    with open("/proc/%d/statm" % pid) as f:
        return int(f.read().split()[1]) * PAGE / 1e6


def soon(what, probe, seconds=30.0):
    """wait_for with a finer step: the start-up times are tens of milliseconds."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        panel_check.pump()
        result = probe()
        if result:
            return result
        time.sleep(0.002)
    raise TimeoutError("timed out waiting for " + what)


def closed_port():
    import socket
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    application = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) == 3 else 60.0
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    server, display = panel_check.start_x_server()
    os.environ["DISPLAY"] = display
    panel = panel_check.StandInPanel(bus)
    panel.start()
    port = closed_port()
    rows = []
    try:
        run = panel_check.Run(application, port, arguments=["--background"], panel=panel)
        try:
            panel.item()
            # The first load, its failure and the update check are over, and the
            # idle threads of the pools have expired (after 30 s).
            time.sleep(40)
            pid = run.process.pid
            s0, c0 = switches(pid), cpu_seconds(pid)
            time.sleep(seconds)
            s1, c1 = switches(pid), cpu_seconds(pid)
            resident = resident_mb(pid)
            woken = sum(count - s0.get(task, 0) for task, count in s1.items())
            gone = len(set(s0) - set(s1))
            rows.append("| Resident in the panel, window closed, refresh off: wake-ups over %.0f s | %d "
                        "(%.1f a minute%s) | - | - | ≤ 1 a minute |"
                        % (seconds, woken, woken * 60.0 / seconds,
                           "; %d threads ended" % gone if gone else ""))
            rows.append("| The same: processor time over %.0f s | %.2f s | - | - | 0 |" % (seconds, c1 - c0))
            panel.activate(panel.item()[0])
            wait_for("the window", lambda: panel_check.visible_windows(run.process))
            time.sleep(3)
            shown = resident_mb(pid)
            rows.append("| Resident memory in the panel, window never shown | %.1f MB | the window shown: %.1f MB "
                        "| %.2f× | ≤ 1× |" % (resident, shown, resident / shown))
        finally:
            run.finish()

        to_item, to_window = [], []
        for _ in range(5):
            start = time.monotonic()
            run = panel_check.Run(application, port, arguments=["--background"], panel=panel)
            try:
                soon("the item", lambda: panel.items)
                to_item.append(time.monotonic() - start)
            finally:
                run.finish()
            start = time.monotonic()
            run = panel_check.Run(application, port)
            try:
                soon("the window", lambda: panel_check.visible_windows(run.process))
                to_window.append(time.monotonic() - start)
            finally:
                run.finish()
        item, window = statistics.median(to_item) * 1000, statistics.median(to_window) * 1000
        rows.append("| --background to the panel item registered (median of 5) | %.1f ms | start to the window "
                    "mapped: %.1f ms | %.2f× | ≤ 1× |" % (item, window, item / window))
    finally:
        panel.stop()
        panel_check.stop(server)
    print("| Figure | Measured | Next to | Ratio | Target |")
    print("| --- | --- | --- | --- | --- |")
    for row in rows:
        print(row)


if __name__ == "__main__":
    main()
