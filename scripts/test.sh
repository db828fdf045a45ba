#!/usr/bin/env bash
# Builds and runs every test: the C++ unit tests (CMake + CTest, in build/cpp) and the Python
# tests (the package installed into a virtual environment per interpreter, then pytest).
set -euo pipefail
KELVORA_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$KELVORA_ROOT/scripts/pythons.sh"
source "$KELVORA_ROOT/scripts/deps.sh"
kelvora_system_deps test browser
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

# ---------------------------------------------------------------------------------------------
# Packaging: a wheel per interpreter and the sdist, each installed into a fresh environment of
# its own and smoke-tested there, outside the source tree; the type stubs checked with mypy and
# against the module in an installed wheel.
dist=$(mktemp -d)
trap 'rm -rf "$dist"' EXIT

# $1: the python of an environment holding an installed kelvora.
kelvora_smoke() {
  (cd "$dist" && "$1" - <<'PY'
import json, pathlib, subprocess, sys, sysconfig
import kelvora

site = {pathlib.Path(sysconfig.get_path(key)) for key in ("platlib", "purelib")}
assert pathlib.Path(kelvora.__file__).parent in site, kelvora.__file__
assert any((path / "kelvora-stubs" / "__init__.pyi").is_file() for path in site), "no stubs"
phrase = "سيدي محمد بن علي ف الدار البيضاء"
for name in kelvora.__all__[:-1]:
    getattr(kelvora, name)(phrase)
cli = pathlib.Path(sys.executable).with_name("kelvora")
out = subprocess.run([cli, "ner", phrase], check=True, capture_output=True).stdout
assert json.loads(out) == kelvora.run_ner(phrase), out
corpus = ("\n".join([phrase, "salam, labas? 3afak", "3 دراهم ف الحانوت"] * 40) + "\n").encode()
one, four = (subprocess.run([cli, "analyze", "--jobs", jobs, "--chunk-size", "8"], input=corpus,
                            check=True, capture_output=True).stdout for jobs in ("1", "4"))
assert one == four and len(one.splitlines()) == 120
import pickle
from kelvora_pipeline import Pipeline
pipeline = pickle.loads(pickle.dumps(Pipeline(gazetteer={"places": ["tiznit jdida"]})))
found = [(e["text"], e["entity_type"]) for e in pipeline.run_ner("ana f casa w tiznit jdida")["entities"]]
assert found == [("casa", "LOC"), ("tiznit jdida", "LOC")], found
assert pipeline.run_ner_batch([phrase] * 8, threads=4) == [pipeline.run_ner(phrase)] * 8
print(f"smoke test passed: kelvora {kelvora.__version__} on Python {sys.version.split()[0]}")
PY
  )
}

# The wheels as handed out: built and repaired by scripts/wheels.sh, so that simdjson travels
# inside them. Each is installed into a fresh environment, where the module must find its
# simdjson inside the wheel's own folder, export nothing but its init function, and pass the
# smoke test.
bash "$KELVORA_ROOT/scripts/wheels.sh" "$dist/wheels" >/dev/null
first_wheel=""
for py in "${pythons[@]}"; do
  version=$("$py" -c 'import sys; print("%d.%d" % sys.version_info[:2])')
  tag="cp${version/./}"
  wheel=$(ls "$dist/wheels"/kelvora-*-"$tag"-"$tag"-manylinux*.whl)
  echo "== Repaired wheel $(basename "$wheel")"
  "$py" -m venv "$dist/venv-wheel-$version"
  "$dist/venv-wheel-$version/bin/python" -m pip install -q "$wheel"
  # Every extension module of the distribution: kelvora and the pipeline's _core.
  modules=$("$dist/venv-wheel-$version/bin/python" -c '
import kelvora, kelvora_pipeline._core as core
print(kelvora.__file__, "PyInit_kelvora")
print(core.__file__, "PyInit__core")')
  while read -r module init; do
    simdjson=$(ldd "$module" | awk '/simdjson/ {print $3}')
    case "$simdjson" in
      "$dist/venv-wheel-$version"/*/kelvora.libs/*) echo "$(basename "$module"): simdjson resolves inside the wheel" ;;
      *) echo "$module does not load simdjson from its wheel: ${simdjson:-none}" >&2; exit 1 ;;
    esac
    exported=$(nm -D --defined-only "$module" | awk '{print $NF}')
    if [ "$exported" != "$init" ]; then
      echo "$module exports more than its init function:" >&2
      echo "$exported" | head -n 20 >&2
      exit 1
    fi
  done <<< "$modules"
  kelvora_smoke "$dist/venv-wheel-$version/bin/python"
  [ -n "$first_wheel" ] || first_wheel=$wheel
done

echo "== Type stubs, from an installed wheel"
"${pythons[0]}" -m venv "$dist/venv-typing"
"$dist/venv-typing/bin/python" -m pip install -q "$first_wheel[typing]" pytest
(cd "$dist" && "$dist/venv-typing/bin/python" -m mypy --strict \
  "$KELVORA_ROOT/tests/typing/usage.py")
(cd "$KELVORA_ROOT" && "$dist/venv-typing/bin/python" -m pytest -q -p no:cacheprovider tests/typing)

echo "== sdist, installed into a fresh environment"
"${pythons[0]}" -m venv "$dist/venv-tools"
"$dist/venv-tools/bin/python" -m pip install -q build
"$dist/venv-tools/bin/python" -m build --sdist --outdir "$dist/sdist" "$KELVORA_ROOT" >/dev/null
sdist=$(ls "$dist"/sdist/kelvora-*.tar.gz)
"${pythons[0]}" -m venv "$dist/venv-sdist"
"$dist/venv-sdist/bin/python" -m pip install -q "$sdist"
kelvora_smoke "$dist/venv-sdist/bin/python"
