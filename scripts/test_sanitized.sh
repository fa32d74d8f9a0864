#!/usr/bin/env bash
# Builds the project with AddressSanitizer and UndefinedBehaviorSanitizer (the asan-ubsan preset,
# into build-asan/) and runs the whole test suite on that build. Run scripts/setup.sh first.
set -euo pipefail
cd "$(dirname "$0")/.."
# Any report of undefined behaviour fails the test that caused it.
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# Full stacks for every allocation, so that the few leaks passed over on purpose are known by
# where they were made (tests/sanitizer/leaks.supp).
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/leaks.supp:fast_unwind_on_malloc=0"
cmake --preset asan-ubsan -DZELQ_WERROR="${ZELQ_WERROR:-OFF}" >/dev/null
cmake --build --preset asan-ubsan
ctest --preset asan-ubsan -j "$(nproc)"
