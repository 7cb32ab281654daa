#!/usr/bin/env bash
# End-to-end benchmark: self-extracting files made by `tovra pack`, run as `tovra-sfx`, extracted
# and tested by `tovra`, against cp -r, tar and zip/unzip on the same payloads.
#
#   bench/e2e.sh [--keep] [--runs N] [--out FILE] [--scratch DIR] BIN_DIR
#
# BIN_DIR holds `tovra` and `tovra-sfx` (build/bin). The payloads are generated in a scratch
# directory (under $TMPDIR or /tmp unless --scratch), removed at the end unless --keep.
#
# Environment:
#   E2E_SCALE  multiplies the payloads' counts and sizes (default 1; 0.05 for a quick smoke run)
#   E2E_RUNS   timed runs of each contender (default 5; --runs overrides)
#   E2E_CPU    the core of the single-core rows (default 0)
#   E2E_CACHE  cold (drop the page cache before every run; needs root) or warm; default: cold
#              when the cache can be dropped, else warm
#   E2E_SEED   seed of the payload generator (default 20260101)
#
# The table (Markdown) goes to standard output and to FILE (default BIN_DIR/../bench/e2e-latest.md);
# progress goes to standard error. Every contender runs once untimed first, and its result is
# checked against the payload (extraction: diff -r; tests: the member count; packing: the
# archive's member count and a test of it); a difference ends the script with status 1.
set -euo pipefail

bench_name=e2e.sh
bench_usage=2,22
source "$(dirname "$0")/bench_common.sh"
parse_bench_options "${E2E_RUNS:-5}" "$@"
scale=${E2E_SCALE:-1}
seed=${E2E_SEED:-20260101}
cpu=${E2E_CPU:-0}
[ -x "$bin_dir/tovra-sfx" ] || die "no $bin_dir/tovra-sfx"
[ -n "$out_file" ] || out_file=$(dirname "$bin_dir")/bench/e2e-latest.md
generator=$here/e2e_payload.py
need_tools python3 tar zip unzip taskset diff cp nproc lscpu df
taskset -c "$cpu" true 2>/dev/null || die "cannot pin to core $cpu (set E2E_CPU)"
cores=$(nproc)

# Page cache: dropped before every run when we may, else warm for every contender.
cache=${E2E_CACHE:-auto}
drop_caches() { sync && echo 3 >/proc/sys/vm/drop_caches; }
case $cache in
  auto) if [ "$(id -u)" = 0 ] && drop_caches 2>/dev/null; then cache=cold; else cache=warm; fi ;;
  cold) drop_caches 2>/dev/null || die "E2E_CACHE=cold, but the page cache cannot be dropped (not root?)" ;;
  warm) ;;
  *) die "E2E_CACHE must be cold, warm or unset" ;;
esac

make_scratch tovra-e2e
say "scratch $scratch, scale $scale, $runs runs each, page cache $cache, $cores cores"

# ---------------------------------------------------------------- payloads and archives
payloads=(text big small)
declare -A payload_title=(
  [text]="text tree"
  [big]="one large file"
  [small]="small files"
)
for p in "${payloads[@]}"; do
  say "generating payload $p"
  python3 "$generator" "$p" "$scratch/payload/$p" --scale "$scale" --seed "$seed"
done
declare -A payload_count payload_bytes
for p in "${payloads[@]}"; do
  payload_count[$p]=$(find "$scratch/payload/$p" -type f | wc -l)
  payload_bytes[$p]=$(find "$scratch/payload/$p" -type f -printf '%s\n' | awk '{s+=$1} END {print s}')
done

# Which self-extracting files are made of which payload.
declare -A sfx_methods=(
  [text]="stored sixpack solid"
  [big]="stored"
  [small]="stored sixpack"
)
method_args() {
  case $1 in
    stored) echo "--method stored" ;;
    sixpack) echo "--method sixpack" ;;
    solid) echo "--solid sixpack" ;;
  esac
}
declare -A method_title=([stored]="stored" [sixpack]="SIXPACK members" [solid]="solid SIXPACK")
archives=$scratch/archives
mkdir -p "$archives"
declare -A archive_size
for p in "${payloads[@]}"; do
  say "making the archives of $p"
  (cd "$scratch/payload/$p" && tar -cf "$archives/$p.tar" -- * && zip -q -0 "$archives/$p-0.zip" -- * &&
    zip -q -6 "$archives/$p-6.zip" -- *)
  for m in ${sfx_methods[$p]}; do
    # shellcheck disable=SC2046
    "$tovra" pack "$archives/$p-$m.sfx" "$scratch/payload/$p"/* $(method_args "$m") >/dev/null
  done
  for f in "$archives/$p".tar "$archives/$p"-*; do archive_size[$(basename "$f")]=$(stat -c %s "$f"); done
done
printf y >"$scratch/yes"

# ---------------------------------------------------------------- contenders
# add ID PAYLOAD KIND PIN LABEL COMMAND [DIR]
#   KIND: x (extracts into an empty directory, run there), t (tests), p (packs into $scratch/packout)
#   PIN: 1 = under taskset -c $cpu, 0 = all cores
#   COMMAND: one command with its arguments, as shell words (globs expand in DIR), timed with
#   /usr/bin/time; DIR: where it runs (default: the empty output directory)
ids=()
declare -A c_payload c_kind c_pin c_label c_cmd c_dir c_time_target c_mem_target
q() { printf '%q' "$1"; }
add() {
  local id=$1
  ids+=("$id")
  c_payload[$id]=$2 c_kind[$id]=$3 c_pin[$id]=$4 c_label[$id]=$5 c_cmd[$id]=$6 c_dir[$id]=${7:-}
  c_time_target[$id]="" c_mem_target[$id]=""
}
# tovra_mem ID THREADS: the memory ceiling of a tovra row, in KiB.
tovra_mem() { c_mem_target[$1]=$((64 * 1024 + 8 * 1024 * $2)); }

for p in "${payloads[@]}"; do
  pl=$(q "$scratch/payload/$p")
  ar=$scratch/archives
  add "cp_$p" "$p" x 1 "cp -r" "cp -r $pl/. ."
  add "tarx_$p" "$p" x 1 "tar -xf" "tar -xf $(q "$ar/$p.tar")"
  add "unzip0_$p" "$p" x 1 "unzip -q, stored zip" "unzip -q $(q "$ar/$p-0.zip")"
  add "unzip6_$p" "$p" x 1 "unzip -q, deflated zip" "unzip -q $(q "$ar/$p-6.zip")"
  for m in ${sfx_methods[$p]}; do
    sfx=$(q "$ar/$p-$m.sfx")
    add "sfx_${m}_$p" "$p" x 1 "tovra-sfx, ${method_title[$m]}" "$sfx"
    c_mem_target[sfx_${m}_$p]=2048
  done
  for m in ${sfx_methods[$p]}; do
    sfx=$(q "$ar/$p-$m.sfx")
    add "ex1_${m}_$p" "$p" x 1 "tovra extract -j 1, ${method_title[$m]}" "$(q "$tovra") extract -q -j 1 -d . $sfx"
    tovra_mem "ex1_${m}_$p" 1
    add "exN_${m}_$p" "$p" x 0 "tovra extract -j $cores, ${method_title[$m]}" "$(q "$tovra") extract -q -j $cores -d . $sfx"
    tovra_mem "exN_${m}_$p" "$cores"
  done
  for m in ${sfx_methods[$p]}; do
    sfx=$(q "$ar/$p-$m.sfx")
    add "te1_${m}_$p" "$p" t 1 "tovra test -j 1, ${method_title[$m]}" "$(q "$tovra") test -q -j 1 $sfx"
    tovra_mem "te1_${m}_$p" 1
    add "teN_${m}_$p" "$p" t 0 "tovra test -j $cores, ${method_title[$m]}" "$(q "$tovra") test -q -j $cores $sfx"
    tovra_mem "teN_${m}_$p" "$cores"
  done
  add "tarc_$p" "$p" p 1 "tar -cf" "tar -cf $(q "$scratch/packout/out.tar") -- *" "$scratch/payload/$p"
  add "zip6_$p" "$p" p 1 "zip -6" "zip -q -6 $(q "$scratch/packout/out.zip") -- *" "$scratch/payload/$p"
  for m in ${sfx_methods[$p]}; do
    out=$(q "$scratch/packout/out.sfx")
    add "pk1_${m}_$p" "$p" p 1 "tovra pack -j 1, ${method_title[$m]}" \
      "$(q "$tovra") pack -j 1 $out $pl/* $(method_args "$m")"
    tovra_mem "pk1_${m}_$p" 1
    add "pkN_${m}_$p" "$p" p 0 "tovra pack -j $cores, ${method_title[$m]}" \
      "$(q "$tovra") pack -j $cores $out $pl/* $(method_args "$m")"
    tovra_mem "pkN_${m}_$p" "$cores"
  done
done

# Time targets: "REF:FACTOR ..." with REF tar (tar -xf or tar -cf of the same payload) or unzip
# (unzip -q of the deflated zip).
c_time_target[sfx_stored_big]="tar:2.0"
c_time_target[sfx_stored_small]="tar:1.3"
c_time_target[sfx_sixpack_text]="tar:3.0 unzip:1.2"
c_time_target[sfx_sixpack_small]="tar:2.5"
for p in "${payloads[@]}"; do
  c_time_target[ex1_stored_$p]="tar:1.2"
  c_time_target[pk1_stored_$p]="tar:2.0"
done
if [ "$cores" -ge 4 ]; then c_time_target[exN_sixpack_text]="unzip:0.5"; fi

# ---------------------------------------------------------------- running
results=$scratch/results.tsv
: >"$results"
out=$scratch/out
mkdir -p "$scratch/packout"

# check ID: the output of the untimed run against the payload.
check() {
  local id=$1 p=${c_payload[$1]} n summary
  case ${c_kind[$id]} in
    x)
      if ! diff -r "$scratch/payload/$p" "$out" >"$scratch/diff" 2>&1; then
        head -20 "$scratch/diff" >&2
        die "${c_label[$id]} ($p): the extracted files differ from the payload"
      fi ;;
    t)
      grep -qxE "${payload_count[$p]} members? tested, 0 failed" "$scratch/stdout" ||
        die "${c_label[$id]} ($p): no line '${payload_count[$p]} member(s) tested, 0 failed' in: $(tail -1 "$scratch/stdout")" ;;
    p)
      case $id in
        tarc_*) n=$(tar -tf "$scratch/packout/out.tar" | wc -l) ;;
        zip6_*) unzip -tq "$scratch/packout/out.zip" >/dev/null || die "${c_label[$id]} ($p): unzip -t failed"
                n=$(unzip -Z1 "$scratch/packout/out.zip" | wc -l) ;;
        *) summary=$("$tovra" test -q "$scratch/packout/out.sfx" 2>/dev/null) ||
             die "${c_label[$id]} ($p): tovra test of the packed file failed"
           n=$(tail -1 <<<"$summary" | awk '{print $1}') ;;
      esac
      [ "$n" = "${payload_count[$p]}" ] ||
        die "${c_label[$id]} ($p): $n members in the packed file, ${payload_count[$p]} in the payload" ;;
  esac
}

# run_one ID RUN: RUN 0 is untimed and checked; the others are timed, with a quick check.
run_one() {
  local id=$1 run=$2 p=${c_payload[$1]} t0 t1 status=0 prefix=""
  rm -rf "$out" "$scratch"/packout/*
  mkdir -p "$out"
  [ "${c_pin[$id]}" = 1 ] && prefix="taskset -c $cpu "
  [ "$cache" = cold ] && drop_caches
  t0=$EPOCHREALTIME
  (cd "${c_dir[$id]:-$out}" && eval "exec $prefix/usr/bin/time -f %M -o $(q "$scratch/mem") ${c_cmd[$id]}") \
    <"$scratch/yes" >"$scratch/stdout" 2>"$scratch/stderr" || status=$?
  t1=$EPOCHREALTIME
  if [ "$status" != 0 ]; then
    tail -5 "$scratch/stderr" >&2
    die "${c_label[$id]} ($p) ended with status $status"
  fi
  if [ "$run" = 0 ]; then
    check "$id"
  elif [ "${c_kind[$id]}" = x ]; then
    local n
    n=$(find "$out" -type f | wc -l)
    [ "$n" = "${payload_count[$p]}" ] || die "${c_label[$id]} ($p), run $run: $n files, ${payload_count[$p]} expected"
  fi
  if [ "$run" != 0 ]; then
    # /usr/bin/time may print a line of its own before the figure (a signal, a status).
    printf '%s\t%s\t%s\t%s\n' "$id" "$run" "$(awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.4f", b - a}')" \
      "$(tail -1 "$scratch/mem")" >>"$results"
  fi
}

load_start=$(cut -d' ' -f1-3 /proc/loadavg)
for p in "${payloads[@]}"; do
  group=()
  for id in "${ids[@]}"; do [ "${c_payload[$id]}" = "$p" ] && group+=("$id"); done
  for ((run = 0; run <= runs; run++)); do
    say "$p: run $run of $runs$([ $run = 0 ] && echo ' (untimed, checked)')"
    # The contenders in turn, starting one further each run.
    n=${#group[@]}
    for ((k = 0; k < n; k++)); do
      run_one "${group[$(((k + run) % n))]}" "$run"
    done
  done
done
load_end=$(cut -d' ' -f1-3 /proc/loadavg)
rm -rf "$out" "$scratch"/packout/*

# ---------------------------------------------------------------- the table
declare -A med mn mx rss
for id in "${ids[@]}"; do
  read -r "med[$id]" "mn[$id]" "mx[$id]" "rss[$id]" < <(bench_stats "$results" "$id")
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "-"}'; }
le() { awk -v a="$1" -v b="$2" 'BEGIN {exit !(a <= b)}'; }
join() { local out="" x; for x in "$@"; do out+=${out:+; }$x; done; echo "$out"; }
human_bytes() { awk -v b="$1" 'BEGIN {if (b >= 1e6) printf "%.1f MB", b / 1e6; else printf "%.0f KB", b / 1e3}'; }

{
  echo "# tovra end to end"
  echo
  echo "Generated by bench/e2e.sh on $(date -u '+%Y-%m-%d %H:%M UTC'); E2E_SCALE=$scale, seed $seed."
  echo
  echo '```'
  lscpu | head
  echo "nproc: $cores"
  echo "kernel: $(uname -r)"
  df -T "$scratch" | awk 'NR == 1 || NR == 2'
  echo "load average at start: $load_start; at end: $load_end"
  echo "$(tar --version | head -1); $(zip -v | sed -n 2p | sed 's/^ *//'); $(unzip -v | head -1 | cut -c1-40)"
  echo '```'
  echo
  echo "Payloads (flat, DOS 8.3 names), generated from the seed:"
  echo
  for p in "${payloads[@]}"; do
    printf -- "- %s: %s file%s, %s" "${payload_title[$p]}" "${payload_count[$p]}" "$([ "${payload_count[$p]}" = 1 ] || echo s)" "$(human_bytes "${payload_bytes[$p]}")"
    printf '; tar %s, zip -0 %s, zip -6 %s' "$(human_bytes "${archive_size[$p.tar]}")" \
      "$(human_bytes "${archive_size[$p-0.zip]}")" "$(human_bytes "${archive_size[$p-6.zip]}")"
    for m in ${sfx_methods[$p]}; do
      printf ', sfx %s %s' "${method_title[$m]}" "$(human_bytes "${archive_size[$p-$m.sfx]}")"
    done
    echo
  done
  echo
  if [ "$cache" = cold ]; then
    echo "Page cache dropped before every run (sync; echo 3 > /proc/sys/vm/drop_caches): inputs and programs"
    echo "are read from the disk; the written files stay in the page cache (no sync in the timed part)."
  else
    echo "Warm page cache for every contender (it could not be dropped, or E2E_CACHE=warm); written files"
    echo "stay in the page cache."
  fi
  echo "Seconds of wall time: median, min and max of $runs runs, the contenders of a payload run in turn,"
  echo "each after one untimed run whose output was checked against the payload. Rows marked 1 are pinned"
  echo "with taskset -c $cpu; rows marked all are not pinned. Ratio: median / median of tar -xf (extraction"
  echo "and test rows) or tar -cf (pack rows) of the same payload; × unzip: median / median of unzip -q of"
  echo "the deflated zip. Peak RSS: the largest max RSS of the runs (/usr/bin/time -f %M)."
  echo
  echo "| Payload | Contender | Cores | Median s | Min s | Max s | Ratio | × unzip | Peak RSS MiB | Target | Met |"
  echo "|---|---|---|---|---|---|---|---|---|---|---|"
  for id in "${ids[@]}"; do
    p=${c_payload[$id]}
    if [ "${c_kind[$id]}" = p ]; then ref=tarc_$p; else ref=tarx_$p; fi
    r=$(ratio "${med[$id]}" "${med[$ref]}")
    if [ "${c_kind[$id]}" = p ]; then u="-"; else u=$(ratio "${med[$id]}" "${med[unzip6_$p]}"); fi
    targets=() met=()
    for t in ${c_time_target[$id]}; do
      f=${t#*:}
      case ${t%%:*} in
        tar) got=$r; what=$([ "${c_kind[$id]}" = p ] && echo "tar -cf" || echo "tar -xf") ;;
        unzip) got=$u; what="unzip -q deflated" ;;
      esac
      targets+=("≤ $f × $what")
      if le "$got" "$f"; then met+=("met"); else met+=("not met"); fi
    done
    if [ -n "${c_mem_target[$id]}" ]; then
      targets+=("< $(awk -v k="${c_mem_target[$id]}" 'BEGIN {printf "%g", k / 1024}') MiB")
      if [ "${rss[$id]}" -lt "${c_mem_target[$id]}" ]; then met+=("met"); else met+=("not met"); fi
    fi
    target=$(join "${targets[@]}")
    met_s=$(join "${met[@]}")
    printf '| %s | %s | %s | %.3f | %.3f | %.3f | %s | %s | %.2f | %s | %s |\n' \
      "${payload_title[$p]}" "${c_label[$id]}" "$([ "${c_pin[$id]}" = 1 ] && echo 1 || echo all)" \
      "${med[$id]}" "${mn[$id]}" "${mx[$id]}" "$r" "$u" \
      "$(awk -v k="${rss[$id]}" 'BEGIN {print k / 1024}')" "${target:--}" "${met_s:--}"
  done
  echo
  echo "Not measured here: the checksum in memory (the Google Benchmark tovra_bench, BM_Checksum*)."
  if [ "$cores" -lt 4 ]; then
    echo "Fewer than 4 cores: the all-core extraction target is not judged."
  fi
} >"$scratch/e2e-latest.md"
mkdir -p "$(dirname "$out_file")"
cp "$scratch/e2e-latest.md" "$out_file"
cat "$scratch/e2e-latest.md"
say "table written to $out_file"
