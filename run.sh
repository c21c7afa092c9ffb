#!/usr/bin/env bash
# Installs what is missing, builds and starts the catalogue; arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/build.sh >&2
exec build/bin/quimbo "$@"
