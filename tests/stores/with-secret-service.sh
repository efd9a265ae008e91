#!/bin/sh
# Runs a test program with a Secret Service of its own: a private D-Bus
# session with gnome-keyring's secret component, its keyring in a temporary
# home, unlocked with a fixed password. Without dbus-run-session or
# gnome-keyring the program runs as it is and skips what needs them. The
# keyring's process id is in ORVANE_TEST_KEYRING_PID, for a test to stop it
# and make the keychain answer late.
# Usage: with-secret-service.sh PROGRAM [ARGS...]
set -u
if ! command -v dbus-run-session >/dev/null 2>&1 || ! command -v gnome-keyring-daemon >/dev/null 2>&1; then
    exec "$@"
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
inner=$(cat <<'INNER'
printf 'orvane' | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
keyring=$!
i=0
while [ $i -lt 50 ] && ! dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; do
    sleep 0.1
    i=$((i + 1))
done
ORVANE_TEST_SECRET_SERVICE=1 ORVANE_TEST_KEYRING_PID=$keyring "$@"
status=$?
kill "$keyring" 2>/dev/null
wait "$keyring" 2>/dev/null
exit $status
INNER
)
HOME="$home" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home" dbus-run-session -- sh -c "$inner" sh "$@"
