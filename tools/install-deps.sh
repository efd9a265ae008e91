#!/usr/bin/env bash
# Installs everything needed to build, run and test Orvane ERP on Debian 12.
# Safe to run repeatedly; uses sudo only when not already root.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-tools-dev qt6-tools-dev-tools
    qt6-l10n-tools qt6-translations-l10n libqt6svg6
    qcoro-qt6-dev libsimdjson-dev libicu-dev libbenchmark-dev qtkeychain-qt6-dev
    xvfb xauth x11-utils openssl openbox curl
    fonts-noto-color-emoji fonts-noto-core fonts-noto-cjk
    qt6-wayland weston
    dbus at-spi2-core python3-pyatspi python3-jsonschema python3-dbus python3-gi gnome-keyring libsecret-1-0 orca xdotool
    nginx-light passwd
    clang clang-format libclang-rt-14-dev
    desktop-file-utils appstream lintian dpkg-dev file scdoc
    mmdebstrap
    locales
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A locale that writes numbers with a decimal comma, for the tests that read
# numbers the same in every locale.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
    "${sudo_cmd[@]}" sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -qx 'de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
    "${sudo_cmd[@]}" locale-gen
fi
