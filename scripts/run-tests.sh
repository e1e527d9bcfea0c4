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
# texts, object models, file wrappers, images, stroke maps, the launcher's request lines,
# the shell's statement splitter ...) run a second time under AddressSanitizer and UBSan:
# their test programs, and the CTest names of their tests.
asan_targets=(core_tests Keelstone_archive_tests Keelstone_messaging_tests
  Keelstone_model_tests platform_dbclient_translator_tests Modelry_model_tests
  platform_ui_files_tests platform_ui_graphics_tests Tessaline_formula_tests
  launcher_tests tools_sql_tests)
asan_tests='^(core|keelstone\.(archive|messaging|model)|dbclient\.translator|modelry\.model|ui\.(files|graphics)|tessaline\.formula|launcher\.ExecProtocol|tools\.sql\.StatementSplitting)\.'
if [[ ! -f build-asan/build.ninja ]]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLARY_ASAN=ON \
    -DQUILLARY_BENCH=OFF >/dev/null
fi
cmake --build build-asan --target "${asan_targets[@]}" -j "$(nproc)"
ctest --test-dir build-asan -R "$asan_tests" -j "$jobs" --output-on-failure --timeout 600
