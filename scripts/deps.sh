#!/usr/bin/env bash
# Installs the Debian packages kelmori needs to build, run and test.
# Usage: scripts/deps.sh run|test
set -euo pipefail
mode="${1:-run}"

run_pkgs=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6svg6-dev libgl-dev
  libespeak-ng-dev espeak-ng espeak-ng-data
  libpocketsphinx-dev libsphinxbase-dev pocketsphinx-en-us
  pocketsphinx sphinxbase-utils sphinxtrain
  libsodium-dev libx11-dev libxtst-dev libxi-dev libxkbfile-dev
  libcurl4-openssl-dev libsecret-1-dev libpulse-dev libsqlite3-dev
  xdg-utils shared-mime-info pulseaudio-utils poppler-utils
  hardinfo
)
test_pkgs=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xserver-xephyr x11-xkb-utils xdotool x11-utils x11-xserver-utils
  sox poppler-utils dovecot-pop3d dovecot-core strace time
  clang libclang-rt-14-dev
  dbus dbus-daemon at-spi2-core libatspi2.0-dev
  lintian appstream desktop-file-utils
  festival festvox-kallpc16k festvox-us-slt-hts
  pulseaudio
)

pkgs=("${run_pkgs[@]}")
if [ "$mode" = test ]; then pkgs+=("${test_pkgs[@]}"); fi

missing=()
for p in "${pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

# Another package manager (a software centre, unattended-upgrades, a second
# apt) may hold the package locks: say who holds them and wait for them,
# up to lock_wait seconds, instead of failing at once.
lock_wait=900
locks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock)
lock_holders() {
  command -v lslocks >/dev/null || return 0
  local pid path
  $SUDO lslocks -n -r -o PID,PATH 2>/dev/null | while read -r pid path; do
    for l in "${locks[@]}"; do
      if [ "$path" = "$l" ]; then
        echo "$(ps -o comm= -p "$pid" 2>/dev/null || echo '?') (process $pid) holds $path"
      fi
    done
  done | sort -u
}
said=""
deadline=$((SECONDS + lock_wait))
while holders="$(lock_holders)" && [ -n "$holders" ] && [ $SECONDS -lt $deadline ]; do
  if [ "$holders" != "$said" ]; then
    echo "Waiting for the Debian package lock (up to $((lock_wait / 60)) minutes):"
    echo "$holders" | sed 's/^/  /'
    said="$holders"
  fi
  sleep 3
done
apt_opts=(-o "DPkg::Lock::Timeout=$lock_wait")
$SUDO apt-get "${apt_opts[@]}" update -qq
$SUDO apt-get "${apt_opts[@]}" install -y -qq --no-install-recommends "${missing[@]}"
