#!/bin/sh
# Runs a test program with a system bus of its own on which a stand-in for
# NetworkManager reports the network's state (networkmanager-standin.py).
# Without dbus-daemon or python3-dbus the program runs as it is and skips
# what needs the stand-in.
# Usage: with-network-standin.sh PROGRAM [ARGS...]
set -u
here=$(dirname "$0")
if ! command -v dbus-daemon >/dev/null 2>&1 || ! /usr/bin/python3 -c 'import dbus, gi' 2>/dev/null; then
    exec "$@"
fi
dir=$(mktemp -d)
trap 'kill "$standin" "$daemon" 2>/dev/null; rm -rf "$dir"' EXIT
dbus-daemon --session --nofork --nopidfile --address="unix:path=$dir/system_bus_socket" &
daemon=$!
i=0
while [ $i -lt 50 ] && [ ! -S "$dir/system_bus_socket" ]; do
    sleep 0.1
    i=$((i + 1))
done
DBUS_SYSTEM_BUS_ADDRESS="unix:path=$dir/system_bus_socket"
export DBUS_SYSTEM_BUS_ADDRESS
/usr/bin/python3 "$here/networkmanager-standin.py" 20 &
standin=$!
i=0
while [ $i -lt 50 ] && ! dbus-send --system --print-reply --dest=org.freedesktop.DBus \
    /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner string:org.freedesktop.NetworkManager 2>/dev/null \
    | grep -q 'boolean true'; do
    sleep 0.1
    i=$((i + 1))
done
ORVANE_TEST_NETWORK_STANDIN=1 "$@"
status=$?
exit $status
