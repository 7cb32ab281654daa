# bash completion for tovra                                  -*- shell-script -*-
# Completes the commands, each command's options, the values of the options
# that take a fixed set, the method names of decode and encode, and file names
# otherwise. Uses the bash-completion helpers when they are loaded, plain
# compgen when they are not.

_tovra_commands="list test extract info pack decode encode help"
_tovra_methods="stored sixpack rle1 rle2 window history literal-history coded-window analyze"

# The options of each command (every command also takes -h and --help).
_tovra_options() {
    case $1 in
        list) echo "-v -1 -0 --json --test" ;;
        test) echo "-q -j" ;;
        extract) echo "-d -C -o -n -x -c --stdout -q --names --lowercase --force -j" ;;
        info) echo "" ;;
        pack) echo "-r --recursive -L --dereference --dos-names --names --comment" \
                   "--comment-file --comment-raw --method --solid --best --stub --archive-only" \
                   "--target --list-targets" \
                   "-j --jobs -q --quiet" ;;
        encode) echo "--best" ;;
        decode | help) echo "" ;;
    esac
}

# File names (or directories with -d) into COMPREPLY.
_tovra_files() {
    if declare -F _filedir >/dev/null; then
        _filedir "$@"
        return
    fi
    local IFS=$'\n'
    if [[ ${1:-} == -d ]]; then
        COMPREPLY=($(compgen -d -- "$cur"))
    else
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
    compopt -o filenames 2>/dev/null
}

_tovra() {
    local cur prev words cword
    if declare -F _init_completion >/dev/null; then
        _init_completion || return
    else
        cur=${COMP_WORDS[COMP_CWORD]}
        prev=${COMP_WORDS[COMP_CWORD - 1]}
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
    fi
    COMPREPLY=()

    # The command: the first word after "tovra" that is not an option.
    local i command="" command_at=0
    for ((i = 1; i < cword; i++)); do
        if [[ ${words[i]} != -* ]]; then
            command=${words[i]}
            command_at=$i
            break
        fi
    done

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "--help --version" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$_tovra_commands" -- "$cur"))
        fi
        return
    fi

    # The value of the option before the cursor.
    case $command:$prev in
        extract:--names) COMPREPLY=($(compgen -W "utf8 cp437 raw" -- "$cur")); return ;;
        pack:--names) COMPREPLY=($(compgen -W "utf8 cp437" -- "$cur")); return ;;
        pack:--method) COMPREPLY=($(compgen -W "stored sixpack rle1 rle2 auto" -- "$cur")); return ;;
        pack:--solid) COMPREPLY=($(compgen -W "sixpack rle1 rle2" -- "$cur")); return ;;
        # The targets this tovra holds, as it lists them.
        pack:--target)
            COMPREPLY=($(compgen -W "$("${words[0]}" pack --list-targets 2>/dev/null | cut -d' ' -f1)" -- "$cur"))
            return ;;
        extract:-d | extract:-C) _tovra_files -d; return ;;
        pack:--comment-file | pack:--stub) _tovra_files; return ;;
        # A number, a pattern or a text: nothing to offer.
        *:-j | pack:--jobs | extract:-x | pack:--comment) return ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$(_tovra_options "$command") -h --help" -- "$cur"))
        return
    fi

    case $command in
        help)
            if ((cword == command_at + 1)); then
                COMPREPLY=($(compgen -W "$_tovra_commands" -- "$cur"))
            fi
            return
            ;;
        decode | encode)
            # METHOD SOURCE DESTINATION: the method comes first.
            local positional=0
            for ((i = command_at + 1; i < cword; i++)); do
                [[ ${words[i]} != -* ]] && ((positional++))
            done
            if ((positional == 0)); then
                COMPREPLY=($(compgen -W "$_tovra_methods" -- "$cur"))
                return
            fi
            ((positional < 3)) && _tovra_files
            return
            ;;
    esac
    _tovra_files
}

complete -F _tovra tovra
