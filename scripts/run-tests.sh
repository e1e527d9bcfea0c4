#!/usr/bin/env bash
# The readers of outside input (property lists, archives, frames, model folders, SQL
# texts, object models ...) run a second time under AddressSanitizer and UBSan: their
# test programs, and the CTest names of their tests.
asan_targets=(core_tests Keelstone_archive_tests Keelstone_messaging_tests
  Keelstone_model_tests platform_dbclient_translator_tests Modelry_model_tests)
asan_tests='^(core|keelstone\.(archive|messaging|model)|dbclient\.translator|modelry\.model)\.'
if [[ ! -f build-asan/build.ninja ]]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLARY_ASAN=ON \
    -DQUILLARY_BENCH=OFF >/dev/null
fi
cmake --build build-asan --target "${asan_targets[@]}" -j "$(nproc)"
ctest --test-dir build-asan -R "$asan_tests" -j "$jobs" --output-on-failure --timeout 600
