#!/bin/sh
# Runs a test program inside an X server of its own with a window manager,
# so that the window is placed, framed and maximised as on a desktop.
# Without Xvfb or openbox the program runs offscreen and is told why, so it
# skips instead of passing.
# Usage: under-window-manager.sh PROGRAM [ARGS...]; ORVANE_XVFB_SCREEN sets
# the screen (1600x1200x24 unless given).
set -u
if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v openbox >/dev/null 2>&1; then
    ORVANE_NO_WINDOW_MANAGER="xvfb-run and openbox are needed (tools/install-deps.sh installs them)" \
        QT_QPA_PLATFORM=offscreen exec "$@"
fi
inner=$(cat <<'INNER'
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
# The window manager owns the screen once it has set its check window.
i=0
while [ $i -lt 50 ] && ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    sleep 0.1
    i=$((i + 1))
done
QT_QPA_PLATFORM=xcb "$@"
status=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit $status
INNER
)
exec xvfb-run -a -s "-screen 0 ${ORVANE_XVFB_SCREEN:-1600x1200x24}" sh -c "$inner" sh "$@"
