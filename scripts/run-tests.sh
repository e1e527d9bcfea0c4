#!/usr/bin/env bash
# Sets up and builds the tree, then runs the whole test suite with CTest; the platform
# layers' own tests run a second time under AddressSanitizer and UBSan (their readers
# take hostile input: property lists, archives, file wrappers, images).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)
((jobs < 4)) && jobs=4
ctest --test-dir build -j "$jobs" --output-on-failure --timeout 600

if [[ ! -f build-asan/build.ninja ]]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLARY_ASAN=ON \
    -DQUILLARY_BENCH=OFF >/dev/null
fi
cmake --build build-asan --target core_tests platform_ui_files_tests platform_ui_graphics_tests \
  -j "$(nproc)"
ctest --test-dir build-asan -R '^(core|ui)\.' -j "$jobs" --output-on-failure --timeout 600
