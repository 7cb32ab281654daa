#!/usr/bin/env bash
# Loads the bash completion of tovra (after bash-completion itself, when a path
# to it is given) and asks it for the words of command lines, as bash does at
# a Tab: COMP_WORDS and COMP_CWORD set, then the function called. Beside a few
# lines of each kind, every option that `tovra COMMAND --help` shows must
# complete, and every method offered to decode and encode must be one they
# take.
# usage: completion-test.sh COMPLETION_SCRIPT TOVRA [BASH_COMPLETION_SCRIPT]
set -uo pipefail
usage="usage: completion-test.sh COMPLETION_SCRIPT TOVRA [BASH_COMPLETION_SCRIPT]"
script=${1:?$usage}
tovra=${2:?$usage}
[[ $tovra == /* ]] || tovra=$PWD/$tovra
helpers=${3:-}

if [[ -n $helpers ]]; then
    # shellcheck disable=SC1090
    source "$helpers" || { echo "cannot load $helpers"; exit 1; }
fi
# shellcheck disable=SC1090
source "$script" || { echo "cannot load $script"; exit 1; }

registered=$(complete -p tovra 2>/dev/null) || { echo "no completion registered for tovra"; exit 1; }
[[ $registered == *"-F _tovra "* ]] || { echo "unexpected completion: $registered"; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
touch alpha.sfx beta.txt
mkdir gamma

failures=0
passes=0

# complete LINE: the words of LINE, the last one (possibly empty) under the cursor.
complete_line() {
    local line=$1
    read -r -a COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    _tovra tovra "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

# expect LINE WORDS: the completion of LINE is exactly WORDS (sorted, blank-separated).
expect() {
    local line=$1 want
    want=$(printf '%s\n' $2 | sort | tr '\n' ' ' | sed 's/ $//')
    local got
    got=$(complete_line "$line")
    if [[ $got == "$want" ]]; then
        passes=$((passes + 1))
    else
        failures=$((failures + 1))
        printf 'FAIL: "%s"\n  want: %s\n  got:  %s\n' "$line" "$want" "$got"
    fi
}

commands="pack list test extract info decode encode help"
expect "tovra " "$commands"
expect "tovra e" "extract encode"
expect "tovra --" "--help --version"
expect "tovra help " "$commands"
expect "tovra help ex" "extract"
expect "tovra list --j" "--json --jobs"
expect "tovra test -" "-x --exclude -q --quiet -j --jobs -h --help"
expect "tovra extract --n" "--names --no-overwrite"
expect "tovra extract --names " "utf8 cp437 raw"
expect "tovra pack --names " "utf8 cp437"
expect "tovra pack --method " "stored sixpack rle1 rle2 auto"
expect "tovra pack --solid " "sixpack rle1 rle2"
expect "tovra pack --comment-" "--comment-file --comment-raw"
expect "tovra pack --a" "--archive-only"
expect "tovra pack --d" "--dereference --dos-names"
expect "tovra pack --t" "--target"
expect "tovra pack --l" "--list-targets"
expect "tovra pack --jobs " ""
expect "tovra decode sixpack al" "alpha.sfx"
expect "tovra decode sixpack alpha.sfx b" "beta.txt"
expect "tovra decode sixpack alpha.sfx beta.txt " ""
expect "tovra list al" "alpha.sfx"
expect "tovra extract -d g" "gamma"
expect "tovra extract --directory g" "gamma"
expect "tovra extract -j " ""
expect "tovra extract -x " ""

# Every option of every command, as its help shows it, completes.
for command in pack list test extract info decode encode help; do
    options=$("$tovra" "$command" --help | sed -n '/^Options:/,/^$/p' |
        sed -n 's/^  \(-[^ ]*\).*/\1/p' | tr ',' ' ')
    [[ -n $options ]] || { failures=$((failures + 1)); echo "FAIL: no options in $command --help"; }
    for option in $options; do
        got=$(complete_line "tovra $command $option")
        if [[ " $got " == *" $option "* ]]; then
            passes=$((passes + 1))
        else
            failures=$((failures + 1))
            printf 'FAIL: "tovra %s %s" does not complete to itself (got: %s)\n' "$command" "$option" "$got"
        fi
    done
done

# Every method offered is one the command takes: never a usage error.
printf 'x' > plain.bin
for command in decode encode; do
    for method in $(complete_line "tovra $command "); do
        "$tovra" "$command" "$method" plain.bin out.bin 2>/dev/null
        status=$?
        if [[ $status -ne 3 ]] && { [[ $command == decode ]] || [[ $status -eq 0 ]]; }; then
            passes=$((passes + 1))
        else
            failures=$((failures + 1))
            printf 'FAIL: tovra %s %s: status %d\n' "$command" "$method" "$status"
        fi
    done
done
expect "tovra encode s" "sixpack"

echo "$passes passed, $failures failed"
[[ $failures -eq 0 ]]
