#!/bin/sh
# Runs inside an X server of its own (xvfb-run). Starts the application,
# waits up to 15 s for its top-level window at its default size, prints that window's line of the
# window tree, and closes the application again.
# With READY_FILE it then keeps the application running until that file
# exists (up to 15 s more), so the caller can let it finish what it started.
# Usage: window-check.sh APPLICATION [READY_FILE]
set -u
app="$1"
ready="${2:-}"

"$app" &
pid=$!

found=""
i=0
while [ $i -lt 75 ]; do
    # The window with a class: Qt's unmapped client leader window carries
    # the application's display name too, but no class.
    found=$(xwininfo -root -tree 2>/dev/null | grep '"Orvane ERP": ("' | head -n 1)
    # A window that is still being mapped may show up at 1x1 first.
    case "$found" in *" 1000x680+"*) break ;; esac
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
    i=$((i + 1))
done

if [ -n "$ready" ]; then
    i=0
    while [ ! -e "$ready" ] && [ $i -lt 75 ] && kill -0 "$pid" 2>/dev/null; do
        sleep 0.2
        i=$((i + 1))
    done
fi

echo "window: $found"
if kill -0 "$pid" 2>/dev/null; then
    echo "running: yes"
    kill -TERM "$pid"
    wait "$pid" 2>/dev/null
else
    wait "$pid"
    echo "running: no (exit $?)"
fi
[ -n "$found" ]
