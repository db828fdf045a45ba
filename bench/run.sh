#!/usr/bin/env bash
# Reproduces every benchmark figure: builds kelvora into a virtual environment, runs each
# bench/*.py with it in turn, then, when cmake is available, builds the C++ benchmarks in
# build/bench and runs them.
#   bash bench/run.sh              # the first Python >= 3.12 found
#   PYTHON=python3.13 bash bench/run.sh
# Every benchmark runs even when an earlier one fails; the exit status is 1 if any failed.
set -uo pipefail
KELVORA_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$KELVORA_ROOT/scripts/pythons.sh"

mapfile -t pythons < <(kelvora_pythons)
py=${pythons[0]:-}
[ -n "$py" ] || { echo "no Python >= 3.12 found; set PYTHON" >&2; exit 1; }
venv_python=$(kelvora_venv "$py") || { echo "building kelvora with $py failed" >&2; exit 1; }

failed=()
run() {
  echo "== $*"
  "$@" || failed+=("$*")
  echo
}

echo "Python: $("$venv_python" --version) ($venv_python)"
echo
for script in "$KELVORA_ROOT"/bench/*.py; do
  run "$venv_python" "$script"
done

if command -v cmake >/dev/null 2>&1; then
  build="$KELVORA_ROOT/build/bench"
  # Release: the benchmarks time optimised code whatever a previous configure chose.
  if cmake -S "$KELVORA_ROOT" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKELVORA_BUILD_MODULE=OFF \
       -DKELVORA_BUILD_TESTS=OFF -DKELVORA_BUILD_BENCH=ON >/dev/null \
     && cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" >/dev/null; then
    # One executable per bench/*.cpp, named after it; a source not yet listed in
    # bench/CMakeLists.txt has no executable and is skipped.
    for source in "$KELVORA_ROOT"/bench/*.cpp; do
      exe="$build/bench/$(basename "$source" .cpp)"
      if [ -x "$exe" ]; then
        run "$exe"
      else
        echo "== $(basename "$source"): not built, skipped"
        echo
      fi
    done
  else
    failed+=("C++ benchmark build in $build")
  fi
else
  echo "cmake not found: skipping the C++ benchmarks"
fi

if [ ${#failed[@]} -gt 0 ]; then
  echo "failed:" >&2
  printf '  %s\n' "${failed[@]}" >&2
  exit 1
fi
