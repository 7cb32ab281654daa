#!/usr/bin/env bash
# Packs the sample payload into a self-extracting file and runs it in a fresh
# scratch directory. At a terminal you answer the question yourself; without
# one the answer Yes is piped in.
set -euo pipefail
bin=${1:?usage: demo.sh BIN_DIR SOURCE_DIR WORK_DIR}
src=${2:?}
work=${3:?}

rm -rf "$work"
mkdir -p "$work/extracted"
"$bin/tovra" pack "$work/sample.sfx" "$src"/samples/payload/* --comment-file "$src/samples/comment.txt"
echo "Wrote $work/sample.sfx; running it in $work/extracted"
echo
cd "$work/extracted"
if [ -t 0 ] && [ -t 1 ]; then
  ../sample.sfx
else
  printf 'y' | ../sample.sfx
fi
echo
echo "Extracted files in $work/extracted:"
ls -l
