#!/usr/bin/env bash
# Builds kelvora into a virtual environment and analyses a phrase:
#   bash scripts/run.sh "3 دراهم ف الحانوت"
set -euo pipefail
KELVORA_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$KELVORA_ROOT/scripts/pythons.sh"
source "$KELVORA_ROOT/scripts/deps.sh"
kelvora_system_deps build
mapfile -t pythons < <(kelvora_pythons)
py=${pythons[0]:-}
[ -n "$py" ] || { echo "no Python >= 3.12 found; set PYTHON" >&2; exit 1; }
venv_python=$(kelvora_venv "$py")
phrase=${1:-"salam, labas? 3 دراهم ف الحانوت"}
# The installed command line, with readable tables: the per-token analysis, the language of
# each token, and the entities.
kelvora=$(dirname "$venv_python")/kelvora
for command in analyze codeswitch ner; do
  echo "== kelvora $command"
  "$kelvora" "$command" --pretty "$phrase"
done
