# Sourced by the other scripts. Lists the Python interpreters (>= 3.12) to build and test with:
# $PYTHON alone when it is set, otherwise every distinct one found on PATH and under pyenv.
kelvora_pythons() {
  local candidates=() seen="" py version
  if [ -n "${PYTHON:-}" ]; then
    candidates=("$PYTHON")
  else
    for py in python3 python3.12 python3.13 python3.14; do
      command -v "$py" >/dev/null 2>&1 && candidates+=("$(command -v "$py")")
    done
    local root
    root=$(pyenv root 2>/dev/null || echo "$HOME/.pyenv")
    for py in "$root"/versions/3.*/bin/python3; do
      [ -x "$py" ] && candidates+=("$py")
    done
  fi
  for py in "${candidates[@]}"; do
    version=$("$py" -c 'import sys; print("%d.%d" % sys.version_info[:2]) if sys.version_info >= (3, 12) else None' 2>/dev/null) || continue
    [ -n "$version" ] && [ "$version" != "None" ] || continue
    case " $seen " in *" $version "*) continue ;; esac
    seen="$seen $version"
    echo "$py"
  done
}

# Creates (or reuses) the virtual environment .venv-<version> for interpreter $1, installs the
# package into it with the given extras, and prints the environment's python.
kelvora_venv() {
  local py=$1 extras=${2:-} version venv
  version=$("$py" -c 'import sys; print("%d.%d" % sys.version_info[:2])')
  venv="$KELVORA_ROOT/.venv-$version"
  [ -x "$venv/bin/python" ] || "$py" -m venv "$venv" >&2
  "$venv/bin/python" -m pip install -q --upgrade pip >&2
  "$venv/bin/python" -m pip install -q "$KELVORA_ROOT$extras" >&2
  echo "$venv/bin/python"
}
