#!/usr/bin/env bash
# Builds the Debian package in a configured and built tree, shows its control
# fields and contents, unpacks it into a scratch root and runs the programs
# from there: the version and a pack/extract round trip through a
# self-extracting file.
# usage: check-package.sh [BUILD_DIR]   (default: build)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)

fail() {
  echo "check-package: $*" >&2
  exit 1
}

cd "$build"
rm -f tovra_*.deb
cpack -G DEB
debs=(tovra_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one tovra_*.deb in $build, found: ${debs[*]}"
deb=$build/${debs[0]}

echo "== $deb"
dpkg-deb -I "$deb"
echo "== contents"
dpkg-deb -c "$deb"

version=$(dpkg-deb -f "$deb" Version)
depends=$(dpkg-deb -f "$deb" Depends)
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no Maintainer field"
[ -n "$(dpkg-deb -f "$deb" Description)" ] || fail "no Description field"
# dpkg-shlibdeps found the C library that tovra links.
case $depends in
  *libc6*) ;;
  *) fail "Depends does not name libc6: '$depends'" ;;
esac

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
dpkg-deb -x "$deb" "$root"

# Every file that cmake/install.cmake installs (the manual pages gzipped or
# plain, as the build made them), under the package's /usr.
installed=$build/generated/installed-files.txt
[ -s "$installed" ] || fail "no $installed (configure the build first)"
while IFS= read -r f; do
  [ -f "$root/usr/$f" ] || fail "missing from the package: /usr/$f"
done <"$installed"
[ -x "$root/usr/bin/tovra" ] && [ -x "$root/usr/bin/tovra-sfx" ] || fail "programs not executable"

tovra=$root/usr/bin/tovra
echo "== $tovra --version"
status=0
"$tovra" --version >"$scratch/version.txt" 2>&1 || status=$?
cat "$scratch/version.txt"
[ "$status" -eq 0 ] || fail "tovra --version exited with $status"
grep -qF "$version" "$scratch/version.txt" || fail "tovra --version does not print the package version $version"

# Round trip: pack a file with the packaged tovra (its built-in program, then
# the packaged tovra-sfx as --stub), run the result, compare what comes out.
round_trip() {
  local name=$1
  shift
  local work=$scratch/$name
  mkdir -p "$work/in" "$work/out"
  printf 'A line from the package check.\n%s\n' "$name" >"$work/in/file.txt"
  (cd "$work/in" && "$tovra" pack "$@" ../out.sfx file.txt)
  (cd "$work/out" && printf y | ../out.sfx)
  cmp "$work/in/file.txt" "$work/out/file.txt" || fail "$name: the extracted file differs"
  [ "$(ls -A "$work/out")" = "file.txt" ] || fail "$name: unexpected files left: $(ls -A "$work/out")"
  echo "== $name: extracted file.txt is identical"
}
round_trip built-in
round_trip packaged-stub --stub "$root/usr/bin/tovra-sfx"

echo "check-package: $deb passed"
