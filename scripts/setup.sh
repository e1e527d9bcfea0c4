#!/usr/bin/env bash
# Installs what the project needs on Debian 12 (when missing), then configures and
# builds the tree in build/. Safe to run again: it does nothing that is already done.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake ninja-build g++ ccache mold pkg-config clang-format
  qt6-base-dev libgl-dev
  libpq-dev postgresql-15
  libgtest-dev libgmock-dev libbenchmark-dev
  texlive-latex-base texlive-latex-recommended texlive-fonts-recommended lmodern
  ghostscript imagemagick
  fonts-dejavu-core fonts-dejavu-extra fonts-urw-base35 libfontconfig-dev
  qt6-image-formats-plugins qt6-qpa-plugins xdg-utils
  locales openssl
)

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The tests run a second time in a comma-decimal locale.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  echo "setup: generating the locale de_DE.UTF-8"
  "${sudo[@]}" sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  "${sudo[@]}" locale-gen >/dev/null
fi

# Without debug information (QUILLARY_DEBUG_INFO=ON keeps it): it is a third of the compile
# time. A tree configured before keeps its own settings.
build_type=${QUILLARY_BUILD_TYPE:-RelWithDebInfo}
if [[ ! -f build/build.ninja ]]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="$build_type" \
    -DQUILLARY_DEBUG_INFO="${QUILLARY_DEBUG_INFO:-OFF}"
fi
cmake --build build -j "$(nproc)"
