# Sourced by the benchmark scripts: messages, the options they share, BIN_DIR, the tools they run,
# the scratch directory and the figures of their tables. The script sets bench_name (its messages'
# prefix) and bench_usage (the lines of its header comment that --help prints) before it sources
# this file.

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

# need_tools TOOL...: every TOOL on the PATH, and /usr/bin/time (its -f %M is the peak memory).
need_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || die "$tool is missing (tools/scripts/install-deps.sh installs it)"
  done
  [ -x /usr/bin/time ] || die "/usr/bin/time is missing (Debian package time)"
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

# bench_stats RESULTS ID: "median min max peak" of ID's timed runs in RESULTS, whose lines are
# ID, run, seconds and peak RSS in KiB, tab-separated.
bench_stats() {
  awk -F'\t' -v id="$2" '$1 == id {t[n++] = $3; if ($4 + 0 > m) m = $4 + 0}
    END {
      for (i = 0; i < n; i++) for (j = i + 1; j < n; j++) if (t[j] < t[i]) {x = t[i]; t[i] = t[j]; t[j] = x}
      med = (n % 2) ? t[int(n / 2)] : (t[n / 2 - 1] + t[n / 2]) / 2
      printf "%.4f %.4f %.4f %d\n", med, t[0], t[n - 1], m
    }' "$1"
}
