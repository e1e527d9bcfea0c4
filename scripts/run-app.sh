#!/usr/bin/env bash
# Sets up and builds the tree, then starts the most complete program there is.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
for program in Quillary quillary-sql; do
  if [[ -x build/bin/$program ]]; then
    exec "build/bin/$program" "$@"
  fi
done
echo "Quillary's application is not built yet. What stands so far is the platform layer;"
echo "its test programs are in build/bin (run scripts/run-tests.sh to run them all)."
ls build/bin
