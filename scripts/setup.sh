#!/usr/bin/env bash
# Installs the Debian packages the build needs; quiet and quick when all are there.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev libsqlite3-dev nlohmann-json3-dev libxml2-dev
  libqrencode-dev libxlsxwriter-dev libzip-dev libssl-dev fonts-wqy-microhei
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  qt6-translations-l10n
  # The UI tests that need a real window stack run under an X server of their own.
  xvfb xdotool libxcb1-dev x11-utils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
