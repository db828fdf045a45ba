#!/usr/bin/env bash
# Builds kelvora into a virtual environment and analyses a phrase:
#   bash scripts/run.sh "3 دراهم ف الحانوت"
set -euo pipefail
KELVORA_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$KELVORA_ROOT/scripts/pythons.sh"
py=$(kelvora_pythons | head -n 1)
[ -n "$py" ] || { echo "no Python >= 3.12 found; set PYTHON" >&2; exit 1; }
venv_python=$(kelvora_venv "$py")
phrase=${1:-"salam, labas? 3 دراهم ف الحانوت"}
"$venv_python" - "$phrase" <<'PY'
import json, sys
import kelvora
phrase = sys.argv[1]
print(json.dumps({"phrase": phrase,
                  "analyze": kelvora.analyze(phrase),
                  "codeswitch": kelvora.run_codeswitch(phrase),
                  "ner": kelvora.run_ner(phrase)}, ensure_ascii=False, indent=2))
PY
