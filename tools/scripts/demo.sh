#!/usr/bin/env bash
# Packs the sample payload into a self-extracting file and runs it in a fresh
# scratch directory. At a terminal you answer the question yourself (answering
# No ends the demo normally, saying how to run it again); without one the
# answer Yes is piped in.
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
again="cmake --build $(dirname "$bin") --target demo"
# `cmake --workflow` runs the build with /dev/null as standard input: at a
# terminal the question is then read from the terminal itself.
if [ -t 1 ] && ! [ -t 0 ] && (: </dev/tty) 2>/dev/null; then
  exec </dev/tty
fi
if [ -t 0 ] && [ -t 1 ]; then
  # The program's output is kept too, to tell "answered No" from a failure:
  # both end it with status 1.
  status=0
  ../sample.sfx | tee "$work/run.log" || status=${PIPESTATUS[0]}
  if [ "$status" -ne 0 ]; then
    if grep -qF 'into the current directory ? [y/N] : No' "$work/run.log"; then
      echo
      echo "You answered No: nothing was extracted. To run the demo again:"
      echo "  $again"
      echo "or run $work/sample.sfx yourself in a directory of your choice."
      exit 0
    fi
    echo "tovra-sfx ended with status $status" >&2
    exit "$status"
  fi
else
  printf 'y' | ../sample.sfx
fi
echo
echo "Extracted files in $work/extracted:"
ls -l
