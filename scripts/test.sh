#!/usr/bin/env bash
# Builds and runs every test: the C++ unit tests (CMake + CTest, in build/cpp) and the Python
# tests (the package installed into a virtual environment per interpreter, then pytest).
set -euo pipefail
KELVORA_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$KELVORA_ROOT/scripts/pythons.sh"
jobs=$(nproc 2>/dev/null || echo 2)

echo "== C++ unit tests"
cmake -S "$KELVORA_ROOT" -B "$KELVORA_ROOT/build/cpp" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKELVORA_BUILD_MODULE=OFF -DKELVORA_BUILD_TESTS=ON >/dev/null
cmake --build "$KELVORA_ROOT/build/cpp" -j "$jobs"
ctest --test-dir "$KELVORA_ROOT/build/cpp" -j "$jobs" --output-on-failure

mapfile -t pythons < <(kelvora_pythons)
[ ${#pythons[@]} -gt 0 ] || { echo "no Python >= 3.12 found; set PYTHON" >&2; exit 1; }
for py in "${pythons[@]}"; do
  echo "== Python tests with $("$py" --version)"
  venv_python=$(kelvora_venv "$py" "[test]")
  (cd "$KELVORA_ROOT" && "$venv_python" -m pytest -q tests/python)
done
