#!/bin/sh
# with-test-mounts.sh BASE COMMAND...: runs COMMAND in a mount namespace of
# its own, with a 64 KiB tmpfs (a disk that fills up at once) and a read-only
# bind mount under BASE, named by ORVANE_TEST_FULL_DIR and
# ORVANE_TEST_READONLY_DIR. Where the kernel lets no one here make such a
# namespace, COMMAND runs as it is and the cases that need them say why they
# skip.
set -u
base=$1
shift
if [ "${ORVANE_TEST_MOUNTS_INSIDE:-}" = 1 ]; then
    unset ORVANE_TEST_MOUNTS_INSIDE
    if mount -t tmpfs -o size=64k orvane-test-full "$base/full" \
        && mount --bind "$base/readonly" "$base/readonly" \
        && mount -o remount,bind,ro "$base/readonly"; then
        export ORVANE_TEST_FULL_DIR="$base/full" ORVANE_TEST_READONLY_DIR="$base/readonly"
    fi
    exec "$@"
fi
mkdir -p "$base/full" "$base/readonly"
if command -v unshare >/dev/null && unshare --map-root-user --mount true 2>/dev/null; then
    ORVANE_TEST_MOUNTS_INSIDE=1 exec unshare --map-root-user --mount sh "$0" "$base" "$@"
fi
exec "$@"
