#!/usr/bin/env bash
# Installs the Debian packages the build needs when any is missing.
# Sourced by ./run and ./test; as root it installs them, otherwise it says what to install.
KRN_PACKAGES=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-serialport-dev
              libsqlcipher-dev sqlcipher qcoro-qt6-dev libgl-dev libbenchmark-dev
              fonts-dejavu-core clang libclang-rt-dev poppler-utils libsystemd-dev dbus-daemon
              python3-pyvisa python3-pyvisa-py mosquitto mosquitto-clients libmosquitto-dev
              python3-paho-mqtt python3-jinja2 libqt6sql6-psql postgresql sqlite3 qt6-svg-dev
              lintian help2man systemd qt6-websockets-dev libjs-chart.js python3-websocket curl
              chromium chromium-driver python3-selenium)

krn_ensure_packages() {
  local missing=()
  local p
  for p in "${KRN_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Install them as root with:" >&2
    echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
    return 1
  fi
  echo "Installing Debian packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq "${missing[@]}" >/dev/null
}

# Configures (once) and builds the project in the given build folder.
krn_build() {
  local dir=$1; shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$KRN_ROOT" -B "$dir" -G Ninja "$@" >/dev/null || return 1
  fi
  cmake --build "$dir" -- -j"$(nproc)" | grep -vE '^\[[0-9]+/[0-9]+\] ' || true
  return "${PIPESTATUS[0]}"
}
