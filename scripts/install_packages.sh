#!/usr/bin/env bash
# Installs the Debian packages the project needs, when missing. When not run as root, a
# missing package stops it with the apt-get line to run.
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools libzip-dev libdeflate-dev
          libicu-dev fonts-dejavu-core xvfb xdotool x11-utils unzip zlib1g-dev openbox xclip)
# The windows' font (a free Tahoma) and Qt's own texts in Russian.
packages+=(fonts-wine qt6-translations-l10n)
# The format check of CI.
packages+=(clang-format)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if ((${#missing[@]})); then
  if [[ $(id -u) -eq 0 ]]; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  else
    echo "Missing packages. Run as root:" >&2
    echo "  apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi
