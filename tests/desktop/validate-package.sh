#!/usr/bin/env bash
# validate-package.sh SOURCE_PACKAGING_DIR BUILD_DIR WORK_DIR
#
# Checks what a desktop user installs: the desktop entry with
# desktop-file-validate, the AppStream metadata with appstreamcli (no network),
# then builds the Debian package from the already-built tree with CPack and
# runs lintian on it. Any error or lintian warning fails.
set -euo pipefail
# Under pipefail `producer | grep -q` fails whenever grep has its match and
# exits before the producer has written everything (SIGPIPE), so every test
# of a text here reads it from a here-string instead.

packaging=$1
build=$2
work=$3

fail() { echo "FAIL: $*" >&2; exit 1; }

for tool in desktop-file-validate appstreamcli cpack lintian dpkg-deb; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (tools/install-deps.sh installs it)"
done

echo "== desktop entry"
desktop=$packaging/com.orvane.ERP.desktop
# SingleMainWindow is a key of version 1.5 of the desktop entry format; a
# validator that only knows an earlier version reports it as unknown, and that
# one report is expected. Anything else is an error.
out=$(desktop-file-validate "$desktop" 2>&1) || true
echo "$out"
if grep -q 'specification 1\.[0-4]\b' <<<"$(desktop-file-validate --help 2>&1)"; then
    out=$(printf '%s\n' "$out" | grep -v 'key "SingleMainWindow" in group "Desktop Entry", but keys extending the format' || true)
fi
if grep -q 'error:' <<<"$out"; then
    fail "desktop-file-validate reported errors"
fi
grep -qx 'SingleMainWindow=true' "$desktop" || fail "desktop entry lacks SingleMainWindow=true"

echo "== AppStream metadata"
appstreamcli validate --no-net --pedantic "$packaging/com.orvane.ERP.metainfo.xml" \
    || fail "appstreamcli reported problems"

echo "== Debian package"
rm -rf "$work"
mkdir -p "$work"
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work" -G DEB) || fail "cpack failed"
deb=$(ls "$work"/*.deb)
contents=$(dpkg-deb --contents "$deb")
for path in ./usr/bin/orvane-erp \
            ./usr/bin/orvane-erp-check \
            ./usr/share/man/man1/orvane-erp.1.gz \
            ./usr/share/man/man1/orvane-erp-check.1.gz \
            ./usr/share/applications/com.orvane.ERP.desktop \
            ./usr/share/metainfo/com.orvane.ERP.metainfo.xml \
            ./usr/share/icons/hicolor/scalable/apps/com.orvane.ERP.svg \
            ./usr/share/icons/hicolor/48x48/apps/com.orvane.ERP.png \
            ./usr/share/icons/hicolor/256x256/apps/com.orvane.ERP.png \
            ./usr/share/doc/orvane-erp/copyright \
            ./usr/share/orvane-erp/api/snapshot.schema.json \
            ./usr/share/orvane-erp/api/appcast.schema.json \
            ./usr/share/orvane-erp/api/openapi.json; do
    grep -q " $path\$" <<<"$contents" || fail "package lacks $path"
done
depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
[[ $depends == *libqt6widgets6* ]] || fail "shared-library dependencies were not computed"
recommends=$(dpkg-deb --field "$deb" Recommends)
echo "Recommends: $recommends"
for wanted in qt6-wayland fonts-noto-color-emoji fonts-noto-core fonts-noto-cjk libsecret-1-0; do
    [[ ", $recommends," == *", $wanted"[,\ ]* ]] || fail "package does not recommend $wanted"
done
[[ $depends == *libqt6keychain1* ]] || fail "package does not depend on QtKeychain"

echo "== manual pages"
dpkg-deb --extract "$deb" "$work/root"
for page in "$work"/root/usr/share/man/man1/*.1.gz; do
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
    grep -q '^\.SH "\?NAME' <<<"$(zcat "$page")" || fail "$(basename "$page") has no NAME section"
done

# lintian refuses nothing as root, but says so on stderr; keep its verdict only.
lintian --no-cfg --fail-on error,warning --display-level '>=warning' "$deb" 2> >(grep -v 'root privileges' >&2) \
    || fail "lintian reported errors or warnings"
echo "OK"
