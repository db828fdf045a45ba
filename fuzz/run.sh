#!/usr/bin/env bash
# Builds every fuzz target (fuzz/fuzz_*.cpp) with clang, libFuzzer, ASan and UBSan (no
# recovery: the first finding stops its target) and runs each on a seed corpus made here, at
# run time, from the shared tweets and a set of adversarial strings. The corpus lives under
# build/fuzz and is never committed.
#
#   bash fuzz/run.sh                      # 10,000,000 executions per target
#   bash fuzz/run.sh --runs 100000        # another number of executions
#   bash fuzz/run.sh --seconds 20         # a time-bounded pass (what .ci/run does)
#   bash fuzz/run.sh --jobs 4 fuzz_lexicon fuzz_phrase:3
#   bash fuzz/run.sh --build build/fuzz-ci --seconds 20   # another build directory
#
# A target named as NAME:N runs as N processes side by side on one shared corpus, each doing
# its share of the executions (libFuzzer reloads the corpus, so the shards pool what they
# find); the figures reported are the sums of executions and exec/s and the highest cov and
# ft. At most --jobs processes (default 8, never more) run at once. With both --runs and
# --seconds, whichever comes first ends a process.
#
# Every seed is first run once at its full length (the 100 KB word among them); mutation then
# works on inputs of at most --max-len bytes (default 1024, a long tweet), which keeps
# the slow phrase-level targets at a useful number of executions per second.
# Tweets are read from $KELVORA_CORPORA, else ../shared/corpora beside the repository, else
# /work/shared/corpora; without them the seeds are the adversarial strings and the
# repository's own data. Missing clang is installed with apt-get (Debian's clang-14 and
# libclang-rt-14-dev), which needs root. The exit status is 1 if any target failed or found
# something; logs and the inputs behind findings stay in the logs and artifacts folders of
# the build directory (default build/fuzz).
set -uo pipefail
KELVORA_ROOT=$(cd "$(dirname "$0")/.." && pwd)
build="$KELVORA_ROOT/build/fuzz"
runs=10000000
runs_given=false
seconds=""
jobs=8
max_len=1024
targets=()
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; runs_given=true; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --max-len) max_len=$2; shift 2 ;;
    --build) build=$(mkdir -p "$2" && cd "$2" && pwd); shift 2 ;;
    -h|--help) sed -n '2,30p' "$0"; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done
[ "$jobs" -ge 1 ] 2>/dev/null || { echo "--jobs wants a positive number" >&2; exit 2; }
[ "$jobs" -le 8 ] || jobs=8

# --- a clang that links libFuzzer ------------------------------------------------------------
find_clang() {
  local cxx
  for cxx in clang++ clang++-19 clang++-18 clang++-17 clang++-16 clang++-15 clang++-14; do
    command -v "$cxx" >/dev/null 2>&1 || continue
    # The fuzzer and sanitizer runtimes come in a package of their own on Debian.
    if echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
       "$cxx" -x c++ -fsanitize=fuzzer,address,undefined -o /dev/null - >/dev/null 2>&1; then
      command -v "$cxx"
      return 0
    fi
  done
  return 1
}
if ! CXX_FUZZ=$(find_clang); then
  if command -v apt-get >/dev/null 2>&1 && [ "$(id -u)" = 0 ]; then
    echo "== installing clang-14 and libclang-rt-14-dev"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
      clang-14 libclang-rt-14-dev >/dev/null
  fi
  CXX_FUZZ=$(find_clang) || { echo "no clang with libFuzzer found (run as root to install it)" >&2; exit 1; }
fi
echo "== compiler: $CXX_FUZZ ($("$CXX_FUZZ" --version | head -1))"

# --- build -----------------------------------------------------------------------------------
cmake -S "$KELVORA_ROOT" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER="$CXX_FUZZ" -DKELVORA_BUILD_MODULE=OFF -DKELVORA_BUILD_TESTS=OFF \
  -DKELVORA_BUILD_FUZZERS=ON -DKELVORA_SANITIZE=address,undefined >/dev/null || exit 1
cmake --build "$build" -j "$jobs" >/dev/null || { echo "fuzz build failed" >&2; exit 1; }

if [ ${#targets[@]} -eq 0 ]; then
  for source in "$KELVORA_ROOT"/fuzz/fuzz_*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

# --- seed corpus -----------------------------------------------------------------------------
corpora=${KELVORA_CORPORA:-}
if [ -z "$corpora" ]; then
  for dir in "$KELVORA_ROOT/../shared/corpora" /work/shared/corpora; do
    [ -d "$dir/afrisenti-ary" ] && { corpora=$dir; break; }
  done
fi
python=$(command -v python3 || command -v python) || { echo "python3 is needed for the seeds" >&2; exit 1; }
rm -rf "$build/corpus" "$build/logs" "$build/artifacts"
mkdir -p "$build/logs" "$build/artifacts"
"$python" - "$KELVORA_ROOT" "$build/corpus" "$corpora" <<'PY' || exit 1
import json, pathlib, sys

root, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
corpora = pathlib.Path(sys.argv[3]) if sys.argv[3] else None
if corpora is not None and not (corpora / "afrisenti-ary").is_dir():
    corpora = None
TWEETS = 1500

adversarial = [
    b"",
    b"1" * 5000, "٣".encode() * 3000, b"0612345678" * 300, b"12.5" * 1000,   # digit runs
    b"1/2/3/4/5/6/7/8/9/10" * 100, b"10:30:45:" * 400,
    b"www.-www.-", b"www.-www.-" * 500, b"http://www.-www.-.ma/" * 50, b"a@b.c@d.e@" * 300,
    b"\xff\xfe\xfd", b"\xc3\x28 \xe2\x82 \xf0\x9f\x98", b"\xc0\xaf\xe0\x80\xaf",  # bad UTF-8
    b"\xed\xa0\x80\xed\xbf\xbf", b"\xf4\x90\x80\x80 salam", "ب".encode()[:1] * 100,
    b"a" * 100_000, ("ب" * 50_000).encode(),                                  # 100 KB words
    ("الـ" * 1000 + "ـ" * 1000).encode(),
    "3la 7a99 wach labas, ana f ddar? ; ok".encode(),
    "سيدي محمد بن علي ف الدار البيضاء 3 دراهم الساعة 10:30".encode(),
    b"[" * 2000 + b"]" * 2000, b'{"a":[{"x":' + b"[" * 1200 + b"]" * 1200 + b"}]}",
]

tweets = []
if corpora is not None:
    for path in sorted((corpora / "afrisenti-ary").glob("*.tsv")):
        lines = path.read_text(encoding="utf-8", errors="replace").splitlines()[1:]
        tweets.extend(line.split("\t", 1)[0].encode() for line in lines if line.strip())
    tweets = tweets[::max(1, len(tweets) // TWEETS)][:TWEETS]  # spread over the whole corpus

data = root / "data"
def head_of_object(name, count):
    items = list(json.loads((data / name).read_text(encoding="utf-8")).items())[:count]
    return json.dumps(dict(items), ensure_ascii=False, indent=4).encode()
def head_of_array(name, count):
    return json.dumps(json.loads((data / name).read_text(encoding="utf-8"))[:count],
                      ensure_ascii=False).encode()
groups = json.loads((data / "groups.json").read_text(encoding="utf-8"))
documents = {
    "fuzz_lexicon": [head_of_object("master.json", 12), b'{"k": []}',
                     b'{"k": [{"lang": "fr", "prob": 1, "category": "c", "x": [1, {"y": null}]}]}'],
    "fuzz_arabizi_table": [head_of_object("arabizi.json", 40), b'{"A": "b", "x y": "z", "n": 1}'],
    "fuzz_gazetteer": [head_of_array("first_names.json", 30) + b"\0" +
                       head_of_array("places.json", 30),
                       json.dumps({k: v[:5] for k, v in groups.items()}, ensure_ascii=False).encode(),
                       '["x", "x y"]\0["a b c", "ال"]'.encode()],
    "fuzz_textprep": [head_of_object("arabizi.json", 20)],
    # Token lists: the words of a tweet separated by NUL bytes.
    "fuzz_semantics": [b"\0".join(t.split()) for t in tweets],
}
for source in sorted((root / "fuzz").glob("fuzz_*.cpp")):
    folder = out / source.stem
    folder.mkdir(parents=True, exist_ok=True)
    for k, seed in enumerate(adversarial + tweets + documents.get(source.stem, [])):
        (folder / f"seed-{k:05d}").write_bytes(seed)
print(f"== seeds: {len(adversarial)} adversarial strings, {len(tweets)} tweets"
      + ("" if corpora else " (no shared corpora found)"))
PY

# --- run -------------------------------------------------------------------------------------
limit=()
[ -n "$seconds" ] && limit+=(-max_total_time="$seconds")
[ -n "$seconds" ] && [ "$runs" = 10000000 ] && ! $runs_given && runs=-1
[ "$runs" != -1 ] || [ -n "$seconds" ] || { echo "--runs -1 needs --seconds" >&2; exit 2; }
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
common=(-print_final_stats=1 -rss_limit_mb=1536 -timeout=60)

# One work item per shard: "target shard shards".
items=()
for entry in "${targets[@]}"; do
  target=${entry%%:*}
  shards=1
  [ "$entry" != "$target" ] && shards=${entry#*:}
  [ -x "$build/fuzz/$target" ] || { echo "no target $target" >&2; exit 2; }
  for ((k = 0; k < shards; k++)); do items+=("$target $k $shards"); done
done

run_item() {
  local target=$1 shard=$2 shards=$3 exe="$build/fuzz/$1" share=$runs
  local log="$build/logs/$target.$shard.log"
  mkdir -p "$build/artifacts/$target"
  if [ "$shard" = 0 ]; then
    # The seeds once each, whole.
    "$exe" "${common[@]}" -runs=0 -artifact_prefix="$build/artifacts/$target/" \
      "$build/corpus/$target" >"$build/logs/$target.seeds.log" 2>&1 || return 1
  fi
  [ "$runs" = -1 ] || share=$(((runs + shards - 1) / shards))
  "$exe" "${common[@]}" -runs="$share" "${limit[@]}" -max_len="$max_len" \
    -artifact_prefix="$build/artifacts/$target/" "$build/corpus/$target" >"$log" 2>&1
}

echo "== ${#items[@]} processes for ${#targets[@]} targets, $jobs at a time;" \
  "${runs/#-1/unbounded} executions per target${seconds:+, at most $seconds s per process}"
declare -A status_of
pids=()
for item in "${items[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  # shellcheck disable=SC2086
  run_item $item &
  pids+=("$!")
done
for k in "${!items[@]}"; do
  wait "${pids[$k]}"
  status_of[${items[$k]}]=$?
done

failed=0
printf '%-20s %6s %12s %9s %7s %8s %6s\n' target status executions exec/s cov ft corp
for entry in "${targets[@]}"; do
  target=${entry%%:*}
  shards=1
  [ "$entry" != "$target" ] && shards=${entry#*:}
  executions=0 speed=0 cov=0 ft=0 corp=0 word=ok
  for ((k = 0; k < shards; k++)); do
    [ "${status_of[$target $k $shards]}" = 0 ] || word=FAILED
    log="$build/logs/$target.$k.log"
    [ -f "$log" ] || continue
    e=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    v=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    # The last status line, e.g. "#10000000 DONE cov: 1234 ft: 5678 corp: 90/12Kb ...".
    last=$(grep -E '^#[0-9]+' "$log" | tail -1)
    c=$(echo "$last" | sed -n 's/.* cov: \([0-9]*\).*/\1/p')
    f=$(echo "$last" | sed -n 's/.* ft: \([0-9]*\).*/\1/p')
    n=$(echo "$last" | sed -n 's/.* corp: \([0-9]*\).*/\1/p')
    executions=$((executions + ${e:-0})) speed=$((speed + ${v:-0}))
    [ "${c:-0}" -gt "$cov" ] && cov=$c
    [ "${f:-0}" -gt "$ft" ] && ft=$f
    [ "${n:-0}" -gt "$corp" ] && corp=$n
  done
  [ "$word" = ok ] || failed=1
  printf '%-20s %6s %12s %9s %7s %8s %6s\n' "$entry" "$word" "$executions" "$speed" "$cov" "$ft" "$corp"
  if [ "$word" != ok ]; then
    for log in "$build/logs/$target".*.log; do
      grep -E 'ERROR|runtime error|check failed|SUMMARY' "$log" | head -5 | sed 's/^/    /'
    done
    echo "    logs: $build/logs/$target.*.log"
  fi
done
exit $failed
