#!/usr/bin/env bash
# Builds everything that is missing or stale and opens the desktop window:
# set-up, the web export, the desktop program (Release), then build/kistenbote.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh

export NEXT_TELEMETRY_DISABLED=1
# The export is rebuilt when missing or older than any web source.
web_sources=(app store shared assistant public next.config.ts package-lock.json postcss.config.mjs tsconfig.json)
existing=()
for path in "${web_sources[@]}"; do [ -e "$path" ] && existing+=("$path"); done
if [ ! -f .next-export/index.html ] || [ -n "$(find "${existing[@]}" -newer .next-export/index.html -print -quit)" ]; then
  echo "run: building the web export"
  npx next build
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target kistenbote -j4

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found. Run this from a desktop session, or start a virtual display:" >&2
  echo "  Xvfb :99 & DISPLAY=:99 ./scripts/run.sh" >&2
  exit 1
fi
exec build/kistenbote
