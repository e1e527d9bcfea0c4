#!/usr/bin/env bash
# Sets up and builds the tree, then starts the most complete program there is.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
if [[ -x build/bin/Quillary ]]; then
  exec build/bin/Quillary "$@"
fi
# Until the application stands, the most complete program is the statement shell on the
# default database, made (or started) by the host's launcher as the application would.
echo "Quillary's application is not built yet. Starting the statement shell on the default"
echo "database Veritome as _SYSTEM: type FrontBase statements ending in ';' (Ctrl-D ends)."
build/bin/quillary-launcher create Veritome -rlpriv >/dev/null
exec build/bin/quillary-sql Veritome _SYSTEM
