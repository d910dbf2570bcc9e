# C++ tests of the desktop host, sourced by scripts/test.sh (which defines
# `stage` and `run`): a configure with BUILD_TESTING=OFF that must not look
# for any test tool, the Release build with ctest, the same tests under
# AddressSanitizer + UndefinedBehaviorSanitizer (of the window tests labelled
# "desktop", the ones labelled "host", which run the host's own window code),
# and a bounded libFuzzer run over the serving core.
# Expects the web export in .next-export/.

stage "configure without tests (BUILD_TESTING=OFF)"
# Configure only: the program's sources are the ones the Release build below
# compiles. Each test tool leaves a cache entry once looked for.
cpp_without_tests() {
  local dir failures=0
  dir=$(mktemp -d /tmp/kistenbote-notests-XXXXXX) || return 1
  if ! cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >"$dir/configure.log" 2>&1; then
    cat "$dir/configure.log"
    failures=1
  else
    local looked targets
    looked=$(grep -E '^(GTest_DIR|GTEST_INCLUDE_DIR|WEBKIT_WEBDRIVER|X11_FOUND|_?Python3_EXECUTABLE)[:=]' \
      "$dir/CMakeCache.txt")
    if [ -n "$looked" ]; then
      echo "test tools looked for with BUILD_TESTING=OFF:"; echo "$looked"
      failures=1
    fi
    targets=$(cmake --build "$dir" --target help)
    if ! grep -qx '\.\.\. kistenbote' <<<"$targets" || grep -qE 'tests|test-server|automation' <<<"$targets"; then
      echo "BUILD_TESTING=OFF should give the program and no test target:"; echo "$targets"
      failures=1
    fi
  fi
  rm -rf "$dir"
  echo "configure without tests: $((1 - failures)) passed, $failures failed"
  return "$failures"
}
run cpp-without-tests cpp_without_tests

stage "C++ build and tests (ctest)"
run cpp-build cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
run cpp-build cmake --build build -j4
# The window cases drive a real WebKit under Xvfb, which now and then stalls a
# navigation; each case gets a second try, and one that fails twice fails.
# Each window case has its own X display and profile, so they run side by
# side: half the cores, at most four.
jobs=$(($(nproc) / 2)); [ "$jobs" -ge 1 ] || jobs=1; [ "$jobs" -le 4 ] || jobs=4
run ctest ctest --test-dir build --output-on-failure --repeat until-pass:2 -j "$jobs"

stage "C++ tests under ASan + UBSan (ctest -LE desktop, then -L host)"
# The sanitizers make GCC's may-be-uninitialized analysis misfire on moves of
# std::variant alternatives it cannot tell apart; the Release build keeps the warning.
run asan-build cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKISTENBOTE_BENCH=OFF \
  "-DCMAKE_CXX_FLAGS=-O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=all -Wno-maybe-uninitialized" \
  "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined"
run asan-build cmake --build build-asan -j4
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run ctest-asan ctest --test-dir build-asan --output-on-failure -LE desktop
# The window cases of the host's own code. Each fails on any report of the
# sanitizers (src/tests/desktop/with-sanitizer-reports.sh, which also leaves
# the toolkit's own leaks aside), side by side as above.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run ctest-asan-window ctest --test-dir build-asan --output-on-failure -L host -j "$jobs" --repeat until-pass:2

stage "fuzzing resolveAsset/serveAppRequest (libFuzzer, 60 s)"
cpp_fuzz() {
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKISTENBOTE_FUZZ=ON \
    -DKISTENBOTE_BENCH=OFF \
    "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all" \
    "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" >/dev/null &&
    cmake --build build-fuzz -j4 --target kistenbote-serve-fuzz >/dev/null &&
    mkdir -p build-fuzz/corpus &&
    ./build-fuzz/kistenbote-serve-fuzz -max_total_time=60 -max_len=512 -print_final_stats=0 \
      -artifact_prefix=build-fuzz/ build-fuzz/corpus src/fuzz/corpus 2>build-fuzz/fuzz.log
  local status=$?
  tail -n 3 build-fuzz/fuzz.log 2>/dev/null
  if [ "$status" -eq 0 ]; then echo "fuzz: 1 passed, 0 failed"; else echo "fuzz: 0 passed, 1 failed"; fi
  return "$status"
}
run fuzz cpp_fuzz
