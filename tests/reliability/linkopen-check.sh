#!/bin/sh
# Runs a test program inside its own X server with a recording `xdg-open`
# first on PATH: every call appends its argument count and each argument, one
# per line, to the file named by ORVANE_OPEN_RECORD. Nothing is opened.
# Usage: xvfb-run -a linkopen-check.sh TEST_PROGRAM
set -eu
bin=$(mktemp -d)
trap 'rm -rf "$bin"' EXIT
cat > "$bin/xdg-open" <<'SCRIPT'
#!/bin/sh
{
    printf 'argc=%s\n' "$#"
    for arg in "$@"; do printf 'arg=%s\n' "$arg"; done
} >> "$ORVANE_OPEN_RECORD"
SCRIPT
chmod +x "$bin/xdg-open"
export ORVANE_OPEN_RECORD="$bin/record"
: > "$ORVANE_OPEN_RECORD"
export PATH="$bin:$PATH"
export XDG_RUNTIME_DIR="$bin/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID BROWSER
"$1"
