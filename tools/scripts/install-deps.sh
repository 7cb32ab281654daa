#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for building and testing tovra;
# does nothing when everything is there.
set -euo pipefail
missing=()
command -v musl-gcc >/dev/null || missing+=(musl-tools)
[ -f /usr/include/CLI/CLI.hpp ] || missing+=(libcli11-dev)
command -v ninja >/dev/null || missing+=(ninja-build)
command -v cmake >/dev/null || missing+=(cmake)
command -v g++ >/dev/null || missing+=(g++)
[ -d /usr/include/gtest ] || missing+=(libgtest-dev)
[ -d /usr/include/gmock ] || missing+=(libgmock-dev)
[ -d /usr/include/benchmark ] || missing+=(libbenchmark-dev)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
