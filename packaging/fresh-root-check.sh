#!/bin/sh
# Runs inside the fresh root, as root, after the package was installed.
# Starts the program from the Exec line of its installed desktop entry under
# Xvfb, in a network namespace of its own whose loopback has a one-shot HTTP
# server on the default backend address answering 503, and checks that the
# window appears and that the startup load asked that address.
#   fresh-root-check.sh                 (the stages below call themselves)
set -u
entry=/usr/share/applications/com.orvane.ERP.desktop
fail() { echo "FAIL: $*" >&2; exit 1; }

case "${1:-start}" in
start)
    [ -f "$entry" ] || fail "the package installed no $entry"
    # Field codes such as %U would be filled in by the desktop; there are none to fill here.
    exec_line=$(sed -n 's/^Exec=//p' "$entry" | head -n 1 | sed 's/ *%[a-zA-Z]//g')
    [ -n "$exec_line" ] || fail "$entry has no Exec line"
    echo "Exec line: $exec_line"
    exec unshare --net "$0" network "$exec_line"
    ;;
network)
    ip link set lo up || fail "cannot bring up the loopback interface"
    work=$(mktemp -d)
    # The answer goes out once the request is in: nc ends its wait for a
    # client a little after its input ends, so the input stays open until then.
    {
        i=0
        while [ ! -s "$work/request" ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i + 1)); done
        printf 'HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n'
    } | nc -q 1 -l 127.0.0.1 8086 > "$work/request" &
    server=$!
    i=0
    until grep -q ':1F96 00000000:0000 0A' /proc/net/tcp; do
        i=$((i + 1)); [ $i -lt 50 ] || fail "the loopback server did not start"
        sleep 0.1
    done
    xvfb-run -a -s "-screen 0 1280x1024x24" "$0" window "$2" "$work"
    status=$?
    kill "$server" 2>/dev/null
    exit $status
    ;;
window)
    exec_line=$2
    work=$3
    export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" LANG=C.UTF-8
    mkdir -p "$HOME" "$XDG_CONFIG_HOME"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    sh -c "exec $exec_line" > "$work/app.log" 2>&1 &
    app=$!
    window=""
    i=0
    while [ $i -lt 150 ]; do
        window=$(xwininfo -root -tree 2>/dev/null | grep '"Orvane ERP"' | grep ' 1000x680+' | head -n 1)
        [ -n "$window" ] && grep -q '^GET /api/v1/snapshot ' "$work/request" && break
        kill -0 "$app" 2>/dev/null || break
        sleep 0.2
        i=$((i + 1))
    done
    echo "window: ${window:-none}"
    echo "request: $(head -n 1 "$work/request" | tr -d '\r')"
    if kill -0 "$app" 2>/dev/null; then
        kill -TERM "$app"
        wait "$app"
    else
        cat "$work/app.log" >&2
        fail "the program ended on its own"
    fi
    [ -n "$window" ] || fail "no 1000x680 window titled \"Orvane ERP\" appeared"
    grep -q '^GET /api/v1/snapshot ' "$work/request" || fail "the startup load did not reach http://127.0.0.1:8086"
    echo "OK: the installed program opened its window and asked the default backend"
    ;;
esac
