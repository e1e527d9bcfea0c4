#!/usr/bin/env bash
# Sets up and builds the tree, then runs the whole test suite with CTest, a second time
# in a comma-decimal locale, and the tests of the readers of outside input a third time
# under AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)
((jobs < 4)) && jobs=4
ctest --test-dir build -j "$jobs" --output-on-failure --timeout 600
# Values must read the same where the decimal separator is a comma.
LC_ALL=de_DE.UTF-8 ctest --test-dir build -j "$jobs" --output-on-failure --timeout 600 \
  -E '^build\.'

# The readers of outside input (property lists, archives, frames, model folders, SQL
# texts, object models, file wrappers, images, stroke maps, request lines ...) run a third
# time under AddressSanitizer and UBSan: each library names its programs and tests with
# quillary_sanitized in its CMakeLists.txt, and only those libraries and programs are
# built there (scripts/asan-config.sh).
# shellcheck source=scripts/asan-config.sh
source scripts/asan-config.sh
if [[ ! -f build-asan/build.ninja ]]; then
  cmake -S . -B build-asan -G Ninja "${asan_args[@]}" >/dev/null
fi
cmake --build build-asan --target quillary_sanitized -j "$(nproc)"
ctest --test-dir build-asan -R "$(cat build-asan/sanitized-tests.txt)" -j "$jobs" \
  --output-on-failure --timeout 600
