#!/usr/bin/env bash
# tools/check-layers on small made-up trees: each row is a file, the header it
# includes, and whether the check must pass. An include that points upwards,
# between libraries or between the screens' folders, must fail it.
set -euo pipefail
check="$1/tools/check-layers"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

rows=(
    "src/ui/views/Row.h ui/screens/List.h fail"
    "src/ui/views/Row.h ui/shell/Window.h fail"
    "src/ui/wiring/Reader.cpp ui/views/Row.h fail"
    "src/ui/style/Look.h ui/wiring/Links.h fail"
    "src/model/Record.h net/Client.h fail"
    "src/ui/screens/List.cpp ui/views/Row.h pass"
    "src/ui/shell/Window.cpp ui/screens/List.h pass"
    "src/ui/views/Row.cpp ui/style/Look.h pass"
    "src/ui/views/Row.cpp model/Record.h pass"
    "src/ui/elsewhere/Thing.h ui/style/Look.h fail"
)

failures=0
for row in "${rows[@]}"; do
    read -r file header expected <<<"$row"
    tree="$work/tree"
    rm -rf "$tree"
    mkdir -p "$tree/$(dirname "$file")"
    printf '#include "%s"\n' "$header" >"$tree/$file"
    if "$check" "$tree" >/dev/null 2>&1; then got=pass; else got=fail; fi
    if [ "$got" != "$expected" ]; then
        echo "FAIL: $file including $header: check said $got, expected $expected"
        failures=$((failures + 1))
    fi
done
echo "${#rows[@]} cases, $failures wrong"
[ "$failures" -eq 0 ]
