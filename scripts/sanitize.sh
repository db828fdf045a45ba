#!/usr/bin/env bash
# Builds and runs the sanitizer checks; each step has a build directory of its own.
#   bash scripts/sanitize.sh                   # all three steps
#   bash scripts/sanitize.sh address python    # some of them
#   KELVORA_JOBS=4 bash scripts/sanitize.sh    # fewer parallel build jobs (default: cores, <= 8)
# Steps:
#   address  the C++ unit tests under ASan and UBSan (build/sanitize-address). A Debug build:
#            unoptimised code also runs simdjson's own assertions.
#   thread   tests/threads/concurrent_first_use under ThreadSanitizer (build/sanitize-thread):
#            32 threads make their first call into every lazily built table at once, then
#            analyse phrases side by side. Any report fails the step.
#   python   the Python tests against a module built with ASan and UBSan, in .venv-asan-<ver>.
#            The interpreter is not built with ASan, so its runtime is preloaded, its allocator
#            is switched to plain malloc (PYTHONMALLOC=malloc) so that ASan sees every object,
#            and leak detection is off: the interpreter leaves memory behind at exit on purpose.
#            The C++ runtime is preloaded too, so that ASan's wrapper of __cxa_throw finds it.
#            Left out: the test that reads glibc's heap statistics (mallinfo2), which ASan's
#            allocator does not keep; the one that bounds a process's peak memory, which ASan's
#            shadow memory exceeds; and the browser tests, whose browser would inherit the
#            preloaded runtime.
# Runs every step even when an earlier one fails; the exit status is 1 if any failed.
set -uo pipefail
KELVORA_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$KELVORA_ROOT/scripts/pythons.sh"
jobs=${KELVORA_JOBS:-$(nproc 2>/dev/null || echo 2)}  # build and test processes, 8 at most
[ "$jobs" -le 8 ] || jobs=8
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs
steps=("$@")
[ ${#steps[@]} -gt 0 ] || steps=(address thread python)

step_address() {
  local build="$KELVORA_ROOT/build/sanitize-address"
  cmake -S "$KELVORA_ROOT" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DKELVORA_BUILD_MODULE=OFF \
    -DKELVORA_BUILD_TESTS=ON -DKELVORA_SANITIZE=address,undefined >/dev/null &&
    cmake --build "$build" -j "$jobs" >/dev/null || return 1
  if ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
     ctest --test-dir "$build" -j "$jobs" --output-on-failure >"$build/ctest.log" 2>&1; then
    tail -n 3 "$build/ctest.log"
  else
    cat "$build/ctest.log"
    return 1
  fi
}

step_thread() {
  local build="$KELVORA_ROOT/build/sanitize-thread"
  cmake -S "$KELVORA_ROOT/tests/threads" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKELVORA_SANITIZE=thread >/dev/null &&
    cmake --build "$build" -j "$jobs" >/dev/null &&
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 "$build/concurrent_first_use"
}

step_python() {
  local py version venv runtime
  mapfile -t pythons < <(kelvora_pythons)
  py=${pythons[0]:-}
  [ -n "$py" ] || { echo "no Python >= 3.12 found; set PYTHON" >&2; return 1; }
  version=$("$py" -c 'import sys; print("%d.%d" % sys.version_info[:2])')
  venv="$KELVORA_ROOT/.venv-asan-$version"
  [ -x "$venv/bin/python" ] || "$py" -m venv "$venv" || return 1
  "$venv/bin/python" -m pip install -q --upgrade pip || return 1
  "$venv/bin/python" -m pip install -q "$KELVORA_ROOT[test]" \
    --config-settings=cmake.define.KELVORA_SANITIZE=address,undefined \
    --config-settings=cmake.build-type=RelWithDebInfo \
    --config-settings=build-dir="build/sanitize-python-{wheel_tag}" || return 1
  runtime=$("${CXX:-c++}" -print-file-name=libasan.so)
  [ -f "$runtime" ] || { echo "ASan runtime not found ($runtime)" >&2; return 1; }
  # The C++ runtime goes in with it: the interpreter does not link libstdc++, and ASan finds
  # the __cxa_throw it wraps only in libraries loaded when it starts. Without this, the first
  # C++ exception (a bad document's DocumentError) stops the process in ASan's interceptor.
  local cxx_runtime
  cxx_runtime=$("${CXX:-c++}" -print-file-name=libstdc++.so)
  [ -f "$cxx_runtime" ] && runtime="$runtime $cxx_runtime"
  (cd "$KELVORA_ROOT" &&
    LD_PRELOAD="$runtime" PYTHONMALLOC=malloc \
    ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$venv/bin/python" -m pytest -q -p no:cacheprovider tests/python \
      --deselect "tests/python/test_lookup.py::test_lexicon_is_loaded_by_the_first_lookup_only" \
      --deselect "tests/python/test_cli_reliability.py::test_refused_line_is_never_held_whole" \
      -k "not in_a_browser and not test_error_check_sees_a_failing_page")
}

failed=()
for step in "${steps[@]}"; do
  case $step in
    address|thread|python) ;;
    *) echo "unknown step $step (address, thread, python)" >&2; exit 2 ;;
  esac
  echo "== $step"
  "step_$step" || failed+=("$step")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed: ${failed[*]}" >&2
  exit 1
fi
echo "all sanitizer steps passed: ${steps[*]}"
