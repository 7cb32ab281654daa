#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for building, testing and
# packaging tovra; does nothing when everything is there. Says what it found
# and what it installed.
#   --cross   also what the programs for the other platforms need: musl for
#             each Linux architecture (multiarch), the cross compilers,
#             mingw-w64, qemu-user and wine.
set -euo pipefail
cross=no
for arg in "$@"; do
  case $arg in
    --cross) cross=yes ;;
    *) echo "usage: $0 [--cross]" >&2; exit 2 ;;
  esac
done
found=()
missing=()
architectures=()
no_recommends=""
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

if [ $cross = yes ]; then
  # One Linux architecture: Debian's multiarch name, the musl wrapper that
  # musl-dev of that architecture brings, and the gcc triplet it drives (the
  # g++ package brings cc1plus, which the C driver needs for C++).
  linux_target() {
    local arch=$1 wrapper=$2 triplet=$3
    if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
      architectures+=("$arch")
    fi
    need "musl-dev:$arch" command -v "$wrapper"
    need "gcc-$triplet" command -v "$triplet-gcc"
    need "g++-$triplet" command -v "$triplet-g++"
  }
  linux_target arm64 aarch64-linux-musl-gcc aarch64-linux-gnu
  linux_target armhf arm-linux-musleabihf-gcc arm-linux-gnueabihf
  linux_target i386 i386-linux-musl-gcc i686-linux-gnu
  linux_target s390x s390x-linux-musl-gcc s390x-linux-gnu
  need gcc-mingw-w64-x86-64 command -v x86_64-w64-mingw32-gcc
  need g++-mingw-w64-x86-64 command -v x86_64-w64-mingw32-g++
  need qemu-user command -v qemu-aarch64
  # The 64-bit loader alone: the package "wine" would bring a 32-bit one too.
  need wine64 test -x /usr/lib/wine/wine64
  # Without what these recommend: a 32-bit wine (of whichever architecture
  # comes first) and qemu-user-binfmt, which would register the emulators
  # for the whole machine (the tests register them in a namespace of their own).
  no_recommends=--no-install-recommends
fi

echo "Found: ${found[*]:-nothing}"
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  for arch in "${architectures[@]}"; do
    $sudo dpkg --add-architecture "$arch"
    echo "Added the architecture $arch"
  done
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $no_recommends "${missing[@]}"
  echo "Installed: ${missing[*]}"
else
  echo "Installed: nothing (everything was there)"
fi
