#!/usr/bin/env bash
# Runs every test of the project: web unit tests, the web export, the desktop
# host's C++ tests (plain and sanitized, plus a bounded fuzz run) and the
# browser end-to-end tests. Each runner prints its own closing summary line.
set -uo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh || exit 1

export NEXT_TELEMETRY_DISABLED=1 NO_COLOR=1
failed=()
stage() { echo; echo "== $1"; }
run() { local name=$1; shift; "$@" || failed+=("$name"); }

stage "type check"
run typecheck npx tsc --noEmit

stage "unit tests (vitest)"
run vitest npx vitest run

stage "web export"
run export npx next build

if [ -f CMakeLists.txt ] && [ -d .next-export ]; then
  # shellcheck source=/dev/null
  . scripts/cpp-tests.sh
fi

if [ -f e2e/run.mjs ] && [ -d .next-export ]; then
  stage "browser end-to-end tests"
  run e2e node e2e/run.mjs
fi

echo
if ((${#failed[@]})); then
  echo "FAILED stages: ${failed[*]}"
  exit 1
fi
echo "all stages passed"
