# The sanitizer build's configuration (sourced by run-tests.sh and build-profile.sh): only
# the libraries and test programs of the readers of outside input are built in it (the
# target quillary_sanitized), at -O1 with line tables only (see QUILLARY_ASAN in the
# top-level CMakeLists.txt), in unity batches with precompiled headers like the main build.
# shellcheck disable=SC2034
asan_args=(-DCMAKE_BUILD_TYPE=Debug -DQUILLARY_ASAN=ON -DQUILLARY_BENCH=OFF)
