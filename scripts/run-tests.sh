#!/usr/bin/env bash
# Sets up and builds the tree, then runs the whole test suite with CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)
((jobs < 4)) && jobs=4
ctest --test-dir build -j "$jobs" --output-on-failure --timeout 600
