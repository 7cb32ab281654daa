#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for building, testing and
# packaging tovra; does nothing when everything is there. Says what it found
# and what it installed.
set -euo pipefail
found=()
missing=()
# need PACKAGE TEST...: PACKAGE is found when the test command succeeds.
need() {
  local package=$1
  shift
  if "$@" >/dev/null 2>&1; then
    found+=("$package")
  else
    missing+=("$package")
  fi
}
need musl-tools command -v musl-gcc
need libcli11-dev test -f /usr/include/CLI/CLI.hpp
need nlohmann-json3-dev test -f /usr/include/nlohmann/json.hpp
need ninja-build command -v ninja
need cmake command -v cmake
need g++ command -v g++
need libgtest-dev test -d /usr/include/gtest
need libgmock-dev test -d /usr/include/gmock
need libbenchmark-dev test -d /usr/include/benchmark
# Packaging and documents: the manual page lint, CPack's DEB generator with
# dpkg-shlibdeps (and file, with which it picks the programs to look into),
# the completion test, gzip for the manual pages.
need mandoc command -v mandoc
need dpkg-dev command -v dpkg-shlibdeps
need file command -v file
need bash-completion test -f /usr/share/bash-completion/bash_completion
need gzip command -v gzip
# The full-disk and privilege tests (mount, setpriv).
need util-linux command -v setpriv
# The end-to-end benchmark (bench/e2e.sh): its payload generator, the zip contenders, peak memory.
need python3 command -v python3
need zip command -v zip
need unzip command -v unzip
need time test -x /usr/bin/time

echo "Found: ${found[*]:-nothing}"
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
  echo "Installed: ${missing[*]}"
else
  echo "Installed: nothing (everything was there)"
fi
