#!/usr/bin/env bash
# Parallel pack: `tovra pack -j N` pinned to N cores against `-j 1` on one core, on 200 members of
# 1 MiB of text-like data; the files made must be byte-identical. Also stored pack against
# tar -cf of the same files, and the peak memory of every run.
#
#   bench/pack_bench.sh [--runs N] [--keep] [--scratch DIR] [--out FILE] BIN_DIR
#
# BIN_DIR holds `tovra` (build/bin). The payload is generated (bench/e2e_payload.py's prose) in a
# scratch directory under $TMPDIR or /tmp, removed at the end unless --keep.
#
# Environment:
#   PACK_COUNT  members (default 200)
#   PACK_SIZE   bytes per member (default 1048576)
#   PACK_CORES  the core counts to time (default "1 2 4 8"; counts above nproc are skipped)
#   PACK_RUNS   timed runs of each row (default 5; --runs overrides)
#   PACK_SEED   seed of the generator (default 20260101)
#
# Each row runs once untimed first; the rows then run in turn, run after run, so that they share
# the host's noise. The table (Markdown) goes to standard output and to FILE (default
# BIN_DIR/../bench/pack-latest.md); progress goes to standard error.
set -euo pipefail

die() { echo "pack_bench.sh: $*" >&2; exit 1; }
say() { echo "pack_bench.sh: $*" >&2; }
usage() { sed -n '2,21s/^# \{0,1\}//p' "$0"; }

keep=0
runs=${PACK_RUNS:-5}
out_file=
scratch_parent=${TMPDIR:-/tmp}
bin_dir=
while [ $# -gt 0 ]; do
  case $1 in
    --keep) keep=1 ;;
    --runs) runs=${2:?--runs needs a number}; shift ;;
    --out) out_file=${2:?--out needs a file}; shift ;;
    --scratch) scratch_parent=${2:?--scratch needs a directory}; shift ;;
    -h|--help) usage; exit 0 ;;
    -*) die "unknown option $1 (see --help)" ;;
    *) [ -z "$bin_dir" ] || die "one BIN_DIR only"; bin_dir=$1 ;;
  esac
  shift
done
[ -n "$bin_dir" ] || { usage >&2; exit 2; }
[[ $runs =~ ^[1-9][0-9]*$ ]] || die "--runs must be a positive number"
count=${PACK_COUNT:-200}
size=${PACK_SIZE:-1048576}
seed=${PACK_SEED:-20260101}
cores_list=${PACK_CORES:-1 2 4 8}
bin_dir=$(cd "$bin_dir" && pwd)
tovra=$bin_dir/tovra
[ -x "$tovra" ] || die "no $tovra"
[ -n "$out_file" ] || out_file=$(dirname "$bin_dir")/bench/pack-latest.md
here=$(cd "$(dirname "$0")" && pwd)
for tool in python3 tar taskset cmp nproc lscpu; do
  command -v "$tool" >/dev/null || die "$tool is missing"
done
[ -x /usr/bin/time ] || die "/usr/bin/time is missing (Debian package time)"
online=$(nproc)
cores=()
for n in $cores_list; do
  if [ "$n" -le "$online" ]; then cores+=("$n"); else say "skipping $n cores: only $online online"; fi
done
[ "${cores[0]:-}" = 1 ] || die "PACK_CORES must begin with 1 (the reference)"

mkdir -p "$scratch_parent"
scratch=$(mktemp -d "$scratch_parent/tovra-pack-bench.XXXXXX")
cleanup() {
  local status=$?
  if [ "$keep" = 1 ]; then say "scratch directory kept: $scratch"; else rm -rf "$scratch"; fi
  exit $status
}
trap cleanup EXIT
trap 'exit 130' INT TERM

say "generating $count members of $size bytes"
PYTHONPATH=$here python3 - "$scratch/payload" "$count" "$size" "$seed" <<'EOF'
import os, sys
import e2e_payload
out, count, size, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
os.makedirs(out)
g = e2e_payload.Generator(seed)
for i in range(count):
    data = g.prose(size).encode()[:size]
    with open(os.path.join(out, "m%05d.txt" % i), "wb") as f:
        f.write(data)
EOF
payload_bytes=$((count * size))

# row ID CPUS COMMAND...: one run, its seconds and peak RSS (KiB) appended to results.tsv.
results=$scratch/results.tsv
: >"$results"
time_row() {
  local id=$1 cpus=$2 run=$3
  shift 3
  rm -f "$scratch/out.sfx" "$scratch/out.tar"
  local t0 t1
  t0=$EPOCHREALTIME
  (cd "$scratch/payload" && taskset -c "$cpus" /usr/bin/time -f %M -o "$scratch/mem" "$@") \
    >/dev/null 2>"$scratch/stderr" || { cat "$scratch/stderr" >&2; die "$id failed"; }
  t1=$EPOCHREALTIME
  [ "$run" = 0 ] && return 0
  printf '%s\t%s\t%s\n' "$id" "$(awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.4f", b - a}')" \
    "$(tail -1 "$scratch/mem")" >>"$results"
}

ids=()
declare -A row_cpus row_label row_threads
for n in "${cores[@]}"; do
  ids+=("j$n")
  row_cpus[j$n]=0-$((n - 1))
  row_label[j$n]="tovra pack -j $n (sixpack)"
  row_threads[j$n]=$n
done
ids+=(stored tar)
row_cpus[stored]=0 row_label[stored]="tovra pack -j 1 --method stored" row_threads[stored]=1
row_cpus[tar]=0 row_label[tar]="tar -cf"
command_of() {
  case $1 in
    j*) echo "$tovra" pack -q -j "${1#j}" "$scratch/out.sfx" -- * ;;
    stored) echo "$tovra" pack -q -j 1 --method stored "$scratch/out.sfx" -- * ;;
    tar) echo tar -cf "$scratch/out.tar" -- * ;;
  esac
}
run_id() {
  local id=$1 run=$2
  # shellcheck disable=SC2046
  (cd "$scratch/payload" && time_row "$id" "${row_cpus[$id]}" "$run" $(command_of "$id"))
  if [ "$run" = 0 ] && [[ $id == j* ]]; then
    if [ "$id" = j1 ]; then cp "$scratch/out.sfx" "$scratch/reference.sfx"
    else cmp -s "$scratch/out.sfx" "$scratch/reference.sfx" || die "$id made another file than -j 1"; fi
  fi
}
load_start=$(cut -d' ' -f1-3 /proc/loadavg)
for ((run = 0; run <= runs; run++)); do
  say "run $run of $runs$([ $run = 0 ] && echo ' (untimed, checked)')"
  n=${#ids[@]}
  for ((k = 0; k < n; k++)); do run_id "${ids[$(((k + run) % n))]}" "$run"; done
done
load_end=$(cut -d' ' -f1-3 /proc/loadavg)

stats() {
  awk -F'\t' -v id="$1" '$1 == id {t[n++] = $2; if ($3 + 0 > m) m = $3 + 0}
    END {
      for (i = 0; i < n; i++) for (j = i + 1; j < n; j++) if (t[j] < t[i]) {x = t[i]; t[i] = t[j]; t[j] = x}
      med = (n % 2) ? t[int(n / 2)] : (t[n / 2 - 1] + t[n / 2]) / 2
      printf "%.4f %.4f %.4f %d\n", med, t[0], t[n - 1], m
    }' "$results"
}
declare -A med mn mx rss
for id in "${ids[@]}"; do read -r "med[$id]" "mn[$id]" "mx[$id]" "rss[$id]" < <(stats "$id"); done

{
  echo "# tovra pack on several cores"
  echo
  echo "Generated by bench/pack_bench.sh on $(date -u '+%Y-%m-%d %H:%M UTC'): $count members of $size bytes"
  echo "of text-like data (bench/e2e_payload.py's prose, seed $seed), $(awk -v b=$payload_bytes 'BEGIN {printf "%.1f", b / 1048576}') MiB in all."
  echo
  echo '```'
  lscpu | head
  echo "nproc: $online; load average at start: $load_start; at end: $load_end"
  echo '```'
  echo
  echo "Seconds of wall time, median, min and max of $runs runs (the rows in turn, after an untimed"
  echo "run each; every -j N file was compared with the -j 1 file: byte-identical). Row -j N runs"
  echo "pinned to cores 0 to N-1 with taskset; stored and tar on core 0. Speed-up: median of -j 1 /"
  echo "median of the row; target: at least 0.6 × N. Peak RSS: the largest of the runs; target"
  echo "below 64 MiB + 8 MiB per thread."
  echo
  echo "| Row | Cores | Median s | Min s | Max s | MB/s | Speed-up | Target | Peak RSS MiB | Met |"
  echo "|---|---|---|---|---|---|---|---|---|---|"
  for id in "${ids[@]}"; do
    ncores=$([ "${row_cpus[$id]}" = 0 ] && echo 1 || echo $(( ${row_cpus[$id]#0-} + 1 )))
    mbs=$(awk -v b=$payload_bytes -v t="${med[$id]}" 'BEGIN {printf "%.1f", b / t / 1e6}')
    speed=- target=- met=
    if [[ $id == j* ]]; then
      speed=$(awk -v a="${med[j1]}" -v b="${med[$id]}" 'BEGIN {printf "%.2f", a / b}')
      target=$([ "$id" = j1 ] && echo - || awk -v n="${row_threads[$id]}" 'BEGIN {printf "≥ %.1f", 0.6 * n}')
      if [ "$id" != j1 ]; then
        met=$(awk -v s="$speed" -v n="${row_threads[$id]}" 'BEGIN {print (s >= 0.6 * n) ? "met" : "not met"}')
      fi
    elif [ "$id" = stored ]; then
      speed=$(awk -v a="${med[stored]}" -v b="${med[tar]}" 'BEGIN {printf "%.2f × tar", a / b}')
      target="≤ 2.0 × tar"
      met=$(awk -v a="${med[stored]}" -v b="${med[tar]}" 'BEGIN {print (a <= 2.0 * b) ? "met" : "not met"}')
    fi
    mem=$(awk -v k="${rss[$id]}" 'BEGIN {printf "%.1f", k / 1024}')
    if [ -n "${row_threads[$id]:-}" ]; then
      limit=$((64 * 1024 + 8 * 1024 * ${row_threads[$id]}))
      m=$([ "${rss[$id]}" -lt "$limit" ] && echo "memory met" || echo "memory not met")
      met=${met:+$met; }$m
    fi
    printf '| %s | %s | %.3f | %.3f | %.3f | %s | %s | %s | %s | %s |\n' "${row_label[$id]}" "$ncores" \
      "${med[$id]}" "${mn[$id]}" "${mx[$id]}" "$mbs" "$speed" "$target" "$mem" "${met:--}"
  done
} >"$scratch/pack-latest.md"
mkdir -p "$(dirname "$out_file")"
cp "$scratch/pack-latest.md" "$out_file"
cat "$scratch/pack-latest.md"
say "table written to $out_file"
