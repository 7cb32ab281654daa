# Sourced by the benchmark scripts: messages, the options they share, BIN_DIR and the scratch
# directory. The script sets bench_name (its messages' prefix) and bench_usage (the lines of its
# header comment that --help prints) before it sources this file.

die() { echo "$bench_name: $*" >&2; exit 1; }
say() { echo "$bench_name: $*" >&2; }
usage() { sed -n "${bench_usage}s/^# \{0,1\}//p" "$0"; }

# parse_bench_options DEFAULT_RUNS ARGS...: --keep, --runs N, --out FILE, --scratch DIR (each
# also as --option=value), --help and one BIN_DIR. Sets keep, runs, out_file, scratch_parent,
# bin_dir (absolute), tovra and here (the benchmark directory).
parse_bench_options() {
  runs=$1
  shift
  keep=0
  out_file=
  scratch_parent=${TMPDIR:-/tmp}
  bin_dir=
  while [ $# -gt 0 ]; do
    case $1 in
      --keep) keep=1 ;;
      --runs) runs=${2:?--runs needs a number}; shift ;;
      --runs=*) runs=${1#*=} ;;
      --out) out_file=${2:?--out needs a file}; shift ;;
      --out=*) out_file=${1#*=} ;;
      --scratch) scratch_parent=${2:?--scratch needs a directory}; shift ;;
      --scratch=*) scratch_parent=${1#*=} ;;
      -h|--help) usage; exit 0 ;;
      -*) die "unknown option $1 (see --help)" ;;
      *) [ -z "$bin_dir" ] || die "one BIN_DIR only"; bin_dir=$1 ;;
    esac
    shift
  done
  [ -n "$bin_dir" ] || { usage >&2; exit 2; }
  [[ $runs =~ ^[1-9][0-9]*$ ]] || die "--runs must be a positive number"
  bin_dir=$(cd "$bin_dir" && pwd)
  tovra=$bin_dir/tovra
  [ -x "$tovra" ] || die "no $tovra"
  here=$(cd "$(dirname "$0")" && pwd)
}

# make_scratch PREFIX: a new directory under the scratch parent in $scratch, removed when the
# script ends unless --keep.
make_scratch() {
  mkdir -p "$scratch_parent"
  scratch=$(mktemp -d "$scratch_parent/$1.XXXXXX")
  trap bench_cleanup EXIT
  trap 'exit 130' INT TERM
}

bench_cleanup() {
  local status=$?
  if [ "$keep" = 1 ]; then say "scratch directory kept: $scratch"; else rm -rf "$scratch"; fi
  exit $status
}
