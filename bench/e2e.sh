#!/usr/bin/env bash
# End-to-end benchmark: self-extracting files made by `tovra pack`, run as `tovra-sfx`, extracted
# and tested by `tovra`, against cp -r, tar and zip/unzip on the same payloads.
#
#   bench/e2e.sh [--keep] [--runs N] [--out FILE] [--scratch DIR] BIN_DIR
#
# BIN_DIR holds `tovra` and `tovra-sfx` (build/bin). The payloads are made in a scratch directory
# (under $TMPDIR or /tmp unless --scratch), removed at the end unless --keep: generated text,
# copies of the headers of the machine and of the build's own binaries, one large file, small
# files and 100,000 tiny ones (bench/e2e_payload.py).
#
# Environment:
#   E2E_SCALE     multiplies the payloads' counts, sizes and caps (default 1; 0.05: a smoke run)
#   E2E_RUNS      timed runs of each contender (default 5; --runs overrides)
#   E2E_PAYLOADS  the payloads to time (default: text headers binaries big small tiny)
#   E2E_HEADERS   where the headers come from (default /usr/include)
#   E2E_BINARIES  where the binaries come from (default: BIN_DIR's parent, the build tree)
#   E2E_CPU       the first core of the pinned rows (default 0): -j 1 on it, -j N on N from it
#   E2E_CACHE     cold (drop the page cache before every run; needs root) or warm; default: cold
#                 when the cache can be dropped, else warm
#   E2E_SEED      seed of the payload generator (default 20260101)
#
# The tables (Markdown) go to standard output and to FILE (default BIN_DIR/../bench/e2e-latest.md);
# progress goes to standard error. Every contender runs once untimed first, and its result is
# checked against the payload (extraction: diff -r; tests: the member count; packing: the
# archive's member count and a test of it); so is every --best file, extracted by tovra-sfx. A
# difference ends the script with status 1.
set -euo pipefail

bench_name=e2e.sh
bench_usage=2,27
source "$(dirname "$0")/bench_common.sh"
parse_bench_options "${E2E_RUNS:-5}" "$@"
scale=${E2E_SCALE:-1}
seed=${E2E_SEED:-20260101}
cpu=${E2E_CPU:-0}
headers_source=${E2E_HEADERS:-/usr/include}
binaries_source=${E2E_BINARIES:-$(dirname "$bin_dir")}
read -r -a payloads <<<"${E2E_PAYLOADS:-text headers binaries big small tiny}"
[ -x "$bin_dir/tovra-sfx" ] || die "no $bin_dir/tovra-sfx"
[ -n "$out_file" ] || out_file=$(dirname "$bin_dir")/bench/e2e-latest.md
generator=$here/e2e_payload.py
need_tools python3 tar zip unzip taskset diff cp nproc lscpu df sort
cores=$(nproc)
started=$SECONDS

declare -A payload_title=(
  [text]="text tree" [headers]="headers" [binaries]="binaries"
  [big]="one large file" [small]="small files" [tiny]="tiny files"
)
for p in "${payloads[@]}"; do [ -n "${payload_title[$p]:-}" ] || die "unknown payload $p in E2E_PAYLOADS"; done
[ "${#payloads[@]}" -gt 0 ] || die "E2E_PAYLOADS names no payload"

# pinned N: the N cores from E2E_CPU as a taskset list, or nothing when they are not all there.
pinned() {
  local list=$cpu
  [ "$1" = 1 ] || list=$cpu-$((cpu + $1 - 1))
  taskset -c "$list" true 2>/dev/null && echo "$list"
}
[ -n "$(pinned 1)" ] || die "cannot pin to core $cpu (set E2E_CPU)"

# Page cache: dropped before every run when we may, else warm for every contender.
cache=${E2E_CACHE:-auto}
drop_caches() { sync && echo 3 >/proc/sys/vm/drop_caches; }
case $cache in
  auto) if [ "$(id -u)" = 0 ] && drop_caches 2>/dev/null; then cache=cold; else cache=warm; fi ;;
  cold) drop_caches 2>/dev/null || die "E2E_CACHE=cold, but the page cache cannot be dropped (not root?)" ;;
  warm) ;;
  *) die "E2E_CACHE must be cold, warm or unset" ;;
esac

# `--best` comes with a later build; until then its rows are left out, and the table says why.
best_skipped=""
pack_help=$("$tovra" pack --help 2>&1) || true
if [[ $pack_help != *--best* ]]; then
  best_skipped="tovra pack --help shows no --best"
  say "skipping the --best rows: $best_skipped"
fi

make_scratch tovra-e2e
say "scratch $scratch, scale $scale, $runs runs each, page cache $cache, $cores cores"

# ---------------------------------------------------------------- payloads
# What is made and timed of each payload. sfx_methods: the self-extracting files made and
# extracted; pack_methods: those timed in packing (default: the same); split_jobs: the -j N rows
# pinned to N cores, beside -j 1 and all cores, on SIXPACK members; with_zip: cp -r and the zip
# contenders (not for the tiny files: the rows that matter there are against tar); best: packed
# with --best too, with the size target against zip -9.
declare -A sfx_methods=(
  [text]="stored sixpack solid" [headers]="stored sixpack" [binaries]="stored sixpack"
  [big]="stored sixpack" [small]="stored sixpack" [tiny]="stored"
)
declare -A pack_methods=([tiny]="stored sixpack")
declare -A split_jobs=([text]="2 4" [headers]="2 4" [binaries]="2 4")
declare -A with_zip=([text]=1 [headers]=1 [binaries]=1 [big]=1 [small]=1)
declare -A best_size_target=([text]=0.96 [headers]=0.96 [binaries]=0.99)
[ -z "$best_skipped" ] || best_size_target=()

payload_dir() { echo "$scratch/payload/$1"; }
# make_payload NAME: the files of the payload, and where they came from in payload_source.
declare -A payload_source payload_count payload_bytes
make_payload() {
  local p=$1 args=(--scale "$scale" --seed "$seed")
  case $p in
    headers) args+=(--source "$headers_source") ;;
    binaries) args+=(--source "$binaries_source" --exclude "$scratch") ;;
    big) [ -d "$(payload_dir binaries)" ] || make_payload binaries
         args+=(--source "$(payload_dir binaries)") ;;
  esac
  say "making payload $p"
  payload_source[$p]=$(python3 "$generator" "$p" "$(payload_dir "$p")" "${args[@]}")
}
lists=$scratch/lists
mkdir -p "$lists"
for p in "${payloads[@]}"; do
  [ -d "$(payload_dir "$p")" ] || make_payload "$p"
  # The names in byte order: what tar -T and zip -@ take, the order pack -r keeps.
  (cd "$(payload_dir "$p")" && find . -type f -printf '%P\n' | LC_ALL=C sort >"$lists/$p")
  payload_count[$p]=$(wc -l <"$lists/$p")
  payload_bytes[$p]=$(find "$(payload_dir "$p")" -type f -printf '%s\n' | awk '{s+=$1} END {print s + 0}')
done

# ---------------------------------------------------------------- archives
method_args() {
  case $1 in
    stored) echo "--method stored" ;;
    sixpack) echo "--method sixpack" ;;
    solid) echo "--solid sixpack" ;;
    best) echo "--method sixpack --best" ;;
  esac
}
declare -A method_title=([stored]="stored" [sixpack]="SIXPACK members" [solid]="solid SIXPACK"
                         [best]="SIXPACK members, --best")
archives=$scratch/archives
mkdir -p "$archives"
printf y >"$scratch/yes"
# archive_bytes FILE: its size, less the program in front for a self-extracting file (the sizes
# compare the archives, not the program).
archive_bytes() {
  local size offset
  size=$(stat -c %s "$1")
  if [[ $1 == *.sfx ]]; then
    offset=$("$tovra" list "$1" | sed -n '1s/^Archive at offset \([0-9]*\) .*/\1/p')
    [ -n "$offset" ] || die "no archive offset in the first line of tovra list $1"
    size=$((size - offset))
  fi
  echo "$size"
}
# check_best P: the --best file, extracted by the program, against the payload.
check_best() {
  local dir=$scratch/best-check
  rm -rf "$dir" && mkdir -p "$dir"
  (cd "$dir" && "$archives/$1-best.sfx" <"$scratch/yes" >/dev/null 2>"$scratch/stderr") ||
    { tail -5 "$scratch/stderr" >&2; die "tovra-sfx failed on the --best file of $1"; }
  diff -r "$(payload_dir "$1")" "$dir" >"$scratch/diff" 2>&1 ||
    { head -20 "$scratch/diff" >&2; die "the --best file of $1 extracts to other files than the payload"; }
  rm -rf "$dir"
}
declare -A archive_size
for p in "${payloads[@]}"; do
  say "making the archives of $p"
  dir=$(payload_dir "$p")
  (cd "$dir" && tar -cf "$archives/$p.tar" -T "$lists/$p")
  if [ -n "${with_zip[$p]:-}" ]; then
    for level in 0 6 9; do (cd "$dir" && zip -q -"$level" "$archives/$p-$level.zip" -@ <"$lists/$p"); done
  fi
  made=${sfx_methods[$p]}
  [ -z "${best_size_target[$p]:-}" ] || made+=" best"
  for m in $made; do
    # shellcheck disable=SC2046
    "$tovra" pack -q "$archives/$p-$m.sfx" -r "$dir" $(method_args "$m")
  done
  [ -z "${best_size_target[$p]:-}" ] || check_best "$p"
  for f in "$archives/$p".tar "$archives/$p"-*; do archive_size[$(basename "$f")]=$(archive_bytes "$f"); done
done

# ---------------------------------------------------------------- contenders
# add ID PAYLOAD KIND CORES LABEL COMMAND [DIR [STDIN]]
#   KIND: x (extracts into an empty directory, run there), t (tests), p (packs into $scratch/packout)
#   CORES: the count of cores it is pinned to with taskset (from E2E_CPU on), or all (not pinned)
#   COMMAND: one command with its arguments, as shell words, timed with /usr/bin/time; DIR: where
#   it runs (default: the empty output directory); STDIN: its standard input (default: a "y")
ids=()
declare -A c_payload c_kind c_cores c_label c_cmd c_dir c_stdin c_time_target c_mem_target c_base
q() { printf '%q' "$1"; }
add() {
  local id=$1
  if [ "$4" != all ] && [ -z "$(pinned "$4")" ]; then
    say "skipping $5 ($2): cores $cpu to $((cpu + $4 - 1)) are not all there"
    return
  fi
  ids+=("$id")
  c_payload[$id]=$2 c_kind[$id]=$3 c_cores[$id]=$4 c_label[$id]=$5 c_cmd[$id]=$6
  c_dir[$id]=${7:-} c_stdin[$id]=${8:-$scratch/yes}
  c_time_target[$id]="" c_mem_target[$id]="" c_base[$id]=""
}
# add_tovra ID PAYLOAD KIND JOBS LABEL COMMAND [DIR]: a tovra row with -j JOBS (1, N or all), its
# memory ceiling (64 MiB + 8 MiB per thread) and, beside -j 1, the -j 1 row it is compared with.
add_tovra() {
  local id=$1 jobs=$4 threads=$4
  [ "$jobs" = all ] && threads=$cores
  add "$id" "$2" "$3" "$jobs" "$5" "$6" "${7:-}"
  [ -n "${c_kind[$id]:-}" ] || return 0
  c_mem_target[$id]=$((64 * 1024 + 8 * 1024 * threads))
  [ "$jobs" = 1 ] || c_base[$id]=${id/_j${jobs}_/_j1_}
}
jobs_of() { if [ "$1" = all ]; then echo "$cores"; else echo "$1"; fi; }
# jobs_for METHOD PAYLOAD: the -j rows of a method: 1, the split ones for SIXPACK members, all.
jobs_for() {
  local split=""
  [ "$1" != sixpack ] || split=${split_jobs[$2]:-}
  echo "1 $split all"
}

for p in "${payloads[@]}"; do
  pl=$(q "$(payload_dir "$p")")
  ar=$archives
  list=$lists/$p
  if [ -n "${with_zip[$p]:-}" ]; then add "cp_$p" "$p" x 1 "cp -r" "cp -r $pl/. ."; fi
  add "tarx_$p" "$p" x 1 "tar -xf" "tar -xf $(q "$ar/$p.tar")"
  if [ -n "${with_zip[$p]:-}" ]; then
    add "unzip0_$p" "$p" x 1 "unzip -q, zip -0" "unzip -q $(q "$ar/$p-0.zip")"
    add "unzip6_$p" "$p" x 1 "unzip -q, zip -6" "unzip -q $(q "$ar/$p-6.zip")"
  fi
  for m in ${sfx_methods[$p]}; do
    add "sfx_${m}_$p" "$p" x 1 "tovra-sfx, ${method_title[$m]}" "$(q "$ar/$p-$m.sfx")"
    c_mem_target[sfx_${m}_$p]=2048
  done
  for m in ${sfx_methods[$p]}; do
    sfx=$(q "$ar/$p-$m.sfx")
    jobs_list=$(jobs_for "$m" "$p")
    for j in $jobs_list; do
      add_tovra "ex_j${j}_${m}_$p" "$p" x "$j" "tovra extract -j $(jobs_of "$j"), ${method_title[$m]}" \
        "$(q "$tovra") extract -q -j $(jobs_of "$j") -d . $sfx"
    done
  done
  for m in ${sfx_methods[$p]}; do
    sfx=$(q "$ar/$p-$m.sfx")
    for j in 1 all; do
      add_tovra "te_j${j}_${m}_$p" "$p" t "$j" "tovra test -j $(jobs_of "$j"), ${method_title[$m]}" \
        "$(q "$tovra") test -q -j $(jobs_of "$j") $sfx"
    done
  done
  add "tarc_$p" "$p" p 1 "tar -cf" "tar -cf $(q "$scratch/packout/out.tar") -T $(q "$list")" "$(payload_dir "$p")"
  if [ -n "${with_zip[$p]:-}" ]; then
    add "zip6_$p" "$p" p 1 "zip -6" "zip -q -6 $(q "$scratch/packout/out.zip") -@" "$(payload_dir "$p")" "$list"
  fi
  out=$(q "$scratch/packout/out.sfx")
  for m in ${pack_methods[$p]:-${sfx_methods[$p]}}; do
    jobs_list=$(jobs_for "$m" "$p")
    for j in $jobs_list; do
      add_tovra "pk_j${j}_${m}_$p" "$p" p "$j" "tovra pack -j $(jobs_of "$j"), ${method_title[$m]}" \
        "$(q "$tovra") pack -q -j $(jobs_of "$j") $out -r $pl $(method_args "$m")"
    done
  done
  if [ -n "${best_size_target[$p]:-}" ]; then
    add_tovra "pk_j1_best_$p" "$p" p 1 "tovra pack -j 1, ${method_title[best]}" \
      "$(q "$tovra") pack -q -j 1 $out -r $pl $(method_args best)"
    c_base[pk_j1_best_$p]=pk_j1_sixpack_$p
  fi
done

# Time targets: "KIND:FACTOR ..." with KIND tar (at most FACTOR × tar -xf, or tar -cf for a pack
# row, of the same payload), zip (at most FACTOR × unzip -q of the zip -6 file, or zip -6 itself
# for a pack row), speedup (the -j 1 row's median at least FACTOR × this one's) or slower (at most
# FACTOR × the row it is compared with: --best against the default).
target() { [ -z "${c_kind[$1]:-}" ] || c_time_target[$1]+="${c_time_target[$1]:+ }$2"; }
big_cores=15
for p in text headers binaries big; do
  target "sfx_sixpack_$p" zip:1.0
  target "ex_j1_sixpack_$p" zip:1.0
  [ "$p" = big ] || [ "$cores" -lt "$big_cores" ] || target "ex_jall_sixpack_$p" zip:0.2
  target "ex_j2_sixpack_$p" speedup:1.8
done
for p in text headers binaries; do
  for j in 2 4; do target "pk_j${j}_sixpack_$p" "speedup:$(awk -v n=$j 'BEGIN {print 0.6 * n}')"; done
  target "pk_jall_sixpack_$p" "speedup:$(awk -v n="$cores" 'BEGIN {print 0.6 * (n < 8 ? n : 8)}')"
  target "pk_j1_best_$p" slower:10
done
target sfx_stored_big tar:2.0
target sfx_stored_small tar:1.3
for p in text headers binaries small; do target "ex_j1_stored_$p" tar:1.2; done
target ex_j1_stored_big tar:1.0
for p in text headers binaries big small tiny; do target "pk_j1_stored_$p" tar:2.0; done
# The cost of one member: 100,000 tiny members against tar -xf.
for id in sfx_stored_tiny ex_j1_stored_tiny te_j1_stored_tiny; do target "$id" tar:1.3; done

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
      if ! diff -r "$(payload_dir "$p")" "$out" >"$scratch/diff" 2>&1; then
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
  [ "${c_cores[$id]}" = all ] || prefix="taskset -c $(pinned "${c_cores[$id]}") "
  [ "$cache" = cold ] && drop_caches
  t0=$EPOCHREALTIME
  (cd "${c_dir[$id]:-$out}" && eval "exec $prefix/usr/bin/time -f %M -o $(q "$scratch/mem") ${c_cmd[$id]}") \
    <"${c_stdin[$id]}" >"$scratch/stdout" 2>"$scratch/stderr" || status=$?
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

load() { cut -d' ' -f1-3 /proc/loadavg; }
loads="start $(load)"
for p in "${payloads[@]}"; do
  group=()
  for id in "${ids[@]}"; do [ "${c_payload[$id]}" = "$p" ] && group+=("$id"); done
  [ "$p" = "${payloads[0]}" ] || loads+="; before $p $(load)"
  for ((run = 0; run <= runs; run++)); do
    say "$p: run $run of $runs$([ $run = 0 ] && echo ' (untimed, checked)')"
    # The contenders in turn, starting one further each run.
    n=${#group[@]}
    for ((k = 0; k < n; k++)); do
      run_one "${group[$(((k + run) % n))]}" "$run"
    done
  done
done
loads+="; end $(load)"
rm -rf "$out" "$scratch"/packout/*
elapsed=$((SECONDS - started))

# ---------------------------------------------------------------- the tables
declare -A med mn mx rss
for id in "${ids[@]}"; do
  read -r "med[$id]" "mn[$id]" "mx[$id]" "rss[$id]" < <(bench_stats "$results" "$id")
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (a != "" && b > 0) printf "%.2f", a / b; else print "-"}'; }
le() { awk -v a="$1" -v b="$2" 'BEGIN {exit !(a != "-" && a <= b)}'; }
join() { local out="" x; for x in "$@"; do out+=${out:+; }$x; done; echo "$out"; }
human_bytes() { awk -v b="$1" 'BEGIN {if (b >= 1e6) printf "%.1f MB", b / 1e6; else printf "%.0f KB", b / 1e3}'; }
share() { awk -v a="${archive_size[$1]:-}" -v b="$2" 'BEGIN {if (a != "" && b > 0) printf "%.3f", a / b; else print "-"}'; }
# The references of a row: tar -xf or tar -cf, unzip -q of zip -6 or zip -6.
tar_ref() { [ "${c_kind[$1]}" = p ] && echo "tarc_${c_payload[$1]}" || echo "tarx_${c_payload[$1]}"; }
zip_ref() { [ "${c_kind[$1]}" = p ] && echo "zip6_${c_payload[$1]}" || echo "unzip6_${c_payload[$1]}"; }
ref_med() { [ -n "${c_kind[$1]:-}" ] && echo "${med[$1]}" || echo ""; }

# judge ID: "TARGETS|MET" of the row.
judge() {
  local id=$1 t f got what targets=() met=()
  for t in ${c_time_target[$id]}; do
    f=${t#*:}
    case ${t%%:*} in
      tar) got=$(ratio "${med[$id]}" "$(ref_med "$(tar_ref "$id")")")
           what="× $([ "${c_kind[$id]}" = p ] && echo "tar -cf" || echo "tar -xf")" ;;
      zip) got=$(ratio "${med[$id]}" "$(ref_med "$(zip_ref "$id")")")
           what="× $([ "${c_kind[$id]}" = p ] && echo "zip -6" || echo "unzip -q")" ;;
      speedup) got=$(ratio "$(ref_med "${c_base[$id]}")" "${med[$id]}"); what="× speed of -j 1" ;;
      slower) got=$(ratio "${med[$id]}" "$(ref_med "${c_base[$id]}")"); what="× time of ${c_label[${c_base[$id]}]}" ;;
    esac
    if [ "${t%%:*}" = speedup ]; then
      targets+=("≥ $f $what")
      if [ "$got" != - ] && le "$f" "$got"; then met+=("met"); else met+=("not met"); fi
    else
      targets+=("≤ $f $what")
      if le "$got" "$f"; then met+=("met"); else met+=("not met"); fi
    fi
  done
  if [ -n "${c_mem_target[$id]}" ]; then
    targets+=("< $(awk -v k="${c_mem_target[$id]}" 'BEGIN {printf "%g", k / 1024}') MiB")
    if [ "${rss[$id]}" -lt "${c_mem_target[$id]}" ]; then met+=("met"); else met+=("not met"); fi
  fi
  [ ${#targets[@]} -gt 0 ] || { echo "-|-"; return; }
  echo "$(join "${targets[@]}")|$(join "${met[@]}")"
}

cores_text() { [ "${c_cores[$1]}" = all ] && echo "all" || echo "${c_cores[$1]}"; }

main_table() {
  echo "| Payload | Contender | Cores | Median s | Min s | Max s | ÷ tar | ÷ zip | Speed-up | Peak RSS MiB | Target | Met |"
  echo "|---|---|---|---|---|---|---|---|---|---|---|---|"
  local id verdict speed
  for id in "${ids[@]}"; do
    verdict=$(judge "$id")
    speed=-
    [ -z "${c_base[$id]}" ] || [[ $id == pk_j1_best_* ]] || speed=$(ratio "$(ref_med "${c_base[$id]}")" "${med[$id]}")
    printf '| %s | %s | %s | %.3f | %.3f | %.3f | %s | %s | %s | %.2f | %s | %s |\n' \
      "${payload_title[${c_payload[$id]}]}" "${c_label[$id]}" "$(cores_text "$id")" \
      "${med[$id]}" "${mn[$id]}" "${mx[$id]}" \
      "$(ratio "${med[$id]}" "$(ref_med "$(tar_ref "$id")")")" \
      "$(ratio "${med[$id]}" "$(ref_med "$(zip_ref "$id")")")" "$speed" \
      "$(awk -v k="${rss[$id]}" 'BEGIN {print k / 1024}')" "${verdict%%|*}" "${verdict#*|}"
  done
}

per_member_table() {
  local n=${payload_count[tiny]} id verdict
  echo "| Contender | Cores | µs per member | ÷ tar | Peak RSS MiB | Target | Met |"
  echo "|---|---|---|---|---|---|---|"
  for id in "${ids[@]}"; do
    [ "${c_payload[$id]}" = tiny ] || continue
    verdict=$(judge "$id")
    printf '| %s | %s | %.1f | %s | %.2f | %s | %s |\n' "${c_label[$id]}" "$(cores_text "$id")" \
      "$(awk -v t="${med[$id]}" -v n="$n" 'BEGIN {print t / n * 1e6}')" \
      "$(ratio "${med[$id]}" "$(ref_med "$(tar_ref "$id")")")" \
      "$(awk -v k="${rss[$id]}" 'BEGIN {print k / 1024}')" "${verdict%%|*}" "${verdict#*|}"
  done
}

size_table() {
  local p b best zip9 target met
  echo "| Payload | Bytes | zip -6 | zip -9 | stored | SIXPACK members | solid SIXPACK | --best | --best ÷ zip -9 | Target | Met |"
  echo "|---|---|---|---|---|---|---|---|---|---|---|"
  for p in "${payloads[@]}"; do
    [ -n "${with_zip[$p]:-}" ] || continue
    b=${payload_bytes[$p]}
    best=- target=- met=-
    if [ -n "${best_size_target[$p]:-}" ]; then
      zip9=${archive_size[$p-9.zip]}
      best=$(awk -v a="${archive_size[$p-best.sfx]}" -v b="$zip9" 'BEGIN {printf "%.3f", a / b}')
      target="≤ ${best_size_target[$p]}"
      if le "$best" "${best_size_target[$p]}"; then met=met; else met="not met"; fi
    fi
    printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "${payload_title[$p]}" "$(human_bytes "$b")" \
      "$(share "$p-6.zip" "$b")" "$(share "$p-9.zip" "$b")" "$(share "$p-stored.sfx" "$b")" \
      "$(share "$p-sixpack.sfx" "$b")" "$(share "$p-solid.sfx" "$b")" "$(share "$p-best.sfx" "$b")" \
      "$best" "$target" "$met"
  done
}

{
  echo "# tovra end to end"
  echo
  echo "Generated by bench/e2e.sh on $(date -u '+%Y-%m-%d %H:%M UTC'); E2E_SCALE=$scale, seed $seed;"
  echo "the run took $((elapsed / 60)) min $((elapsed % 60)) s."
  echo
  echo '```'
  lscpu | head
  echo "nproc: $cores"
  echo "kernel: $(uname -r)"
  df -T "$scratch" | awk 'NR == 1 || NR == 2'
  echo "load average: $loads"
  echo "$(tar --version | head -1); $(zip -v | sed -n 2p | sed 's/^ *//'); $(unzip -v | head -1 | cut -c1-40)"
  echo '```'
  echo
  echo "Payloads (flat, DOS 8.3 names):"
  echo
  for p in "${payloads[@]}"; do
    printf -- "- %s: %s file%s, %s; %s\n" "${payload_title[$p]}" "${payload_count[$p]}" \
      "$([ "${payload_count[$p]}" = 1 ] || echo s)" "$(human_bytes "${payload_bytes[$p]}")" "${payload_source[$p]}"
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
  echo "each after one untimed run whose output was checked against the payload. Cores: the count of cores"
  echo "the row is pinned to with taskset (from core $cpu on), or all (not pinned). ÷ tar: median / median"
  echo "of tar -xf (extract and test rows) or tar -cf (pack rows) of the same payload; ÷ zip: the same"
  echo "against unzip -q of the zip -6 file, or zip -6. Speed-up: median of the -j 1 row / median of the"
  echo "row. Peak RSS: the largest max RSS of the runs (/usr/bin/time -f %M)."
  echo
  main_table
  if [ -n "${payload_count[tiny]:-}" ]; then
    echo
    echo "The cost of one member: the tiny files' rows, median seconds / ${payload_count[tiny]} members."
    echo
    per_member_table
  fi
  echo
  echo "Sizes: bytes / payload bytes; the self-extracting files without the program in front."
  echo
  size_table
  echo
  [ -z "$best_skipped" ] || echo "No --best rows: $best_skipped."
  [ "$cores" -ge "$big_cores" ] ||
    echo "Fewer than $big_cores cores: the all-core extraction target (≤ 0.2 × unzip -q) is not judged."
  echo "Not measured here: the codecs in memory (the Google Benchmark tovra_bench)."
} >"$scratch/e2e-latest.md"
mkdir -p "$(dirname "$out_file")"
cp "$scratch/e2e-latest.md" "$out_file"
cat "$scratch/e2e-latest.md"
say "table written to $out_file"
