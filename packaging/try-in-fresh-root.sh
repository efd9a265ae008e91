#!/usr/bin/env bash
# try-in-fresh-root.sh [PACKAGE.deb]
#
# Proves the package on a system that has nothing else: builds a minimal
# Debian 12 root with mmdebstrap from the Debian archive this machine's apt
# uses, installs the package into it with apt (which must pull every
# dependency by itself), and starts the program from its installed desktop
# entry under Xvfb inside that root (fresh-root-check.sh). Without an
# argument it packages build/default with CPack first. Needs root.
# Fails loudly when the archive cannot be reached.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(dirname "$here")

fail() {
    echo >&2
    echo "FAIL: $*" >&2
    exit 1
}

[ "$(id -u)" -eq 0 ] || fail "run as root: the root is built and entered with chroot"
command -v mmdebstrap >/dev/null || fail "mmdebstrap is not installed (tools/install-deps.sh installs it)"

work=$(mktemp -d /tmp/orvane-fresh-root.XXXXXX)
root=$work/root
cleanup() {
    # mmdebstrap unmounts what it mounted; nothing below the root is mounted by now.
    if ! findmnt -rn -o TARGET | grep -q "^$root"; then
        rm -rf "$work"
    fi
}
trap cleanup EXIT

deb=${1:-}
if [ -z "$deb" ]; then
    [ -f "$source_dir/build/default/CPackConfig.cmake" ] || fail "build the default preset first"
    (cd "$work" && cpack --config "$source_dir/build/default/CPackConfig.cmake" -B "$work/dist" -G DEB >/dev/null) \
        || fail "cpack failed"
    deb=$(ls "$work"/dist/*.deb)
fi
[ -f "$deb" ] || fail "no package at $deb"
deb=$(realpath "$deb")

# The Debian archive this machine already uses: its enabled source files that
# name a Debian archive (a third-party repository's key would be missing inside).
sources=()
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    if grep -qE '^[[:space:]]*(deb[[:space:]].*|URIs:.*)/debian(-security)?/?([[:space:]]|$)' "$file"; then
        sources+=("$file")
    fi
done
[ "${#sources[@]}" -gt 0 ] || fail "no Debian archive found in this machine's apt sources"
echo "== archive: ${sources[*]}"

started=$(date +%s)
echo "== building a minimal Debian 12 root and installing $(basename "$deb") into it"
# mmdebstrap mounts /dev, /proc and /sys for the hooks; the package goes in with
# apt, which must find every dependency in the archive. Recommends stay out, so
# that Depends alone must be enough.
set +e
mmdebstrap --variant=apt --mode=root --quiet \
    --include=xvfb,xauth,x11-utils,netcat-openbsd,iproute2 \
    --customize-hook="copy-in '$deb' '$here/fresh-root-check.sh' /tmp" \
    --customize-hook="chroot \"\$1\" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends '/tmp/$(basename "$deb")'" \
    --customize-hook='chroot "$1" sh /tmp/fresh-root-check.sh' \
    bookworm "$root" "${sources[@]}" 2>&1 | tee "$work/mmdebstrap.log"
status=${PIPESTATUS[0]}
set -e
if [ "$status" -ne 0 ]; then
    if grep -qE "Could not resolve|Failed to fetch|Temporary failure|Unable to connect|Connection (refused|timed out)" "$work/mmdebstrap.log"; then
        fail "the Debian archive (${sources[*]}) could not be reached: the package was NOT proven in a fresh root"
    fi
    fail "building the fresh root, installing the package or starting it failed (exit $status); see above"
fi
echo "== done in $(( $(date +%s) - started )) s"
