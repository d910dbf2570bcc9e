#!/usr/bin/env bash
# Runs a command with an X display: the current one when DISPLAY is set, else a
# private Xvfb on a free display number (Xvfb picks it: -displayfd).
set -euo pipefail
export NO_AT_BRIDGE=1 # no accessibility bus under a bare X server

if [ -n "${DISPLAY:-}" ]; then
  exec "$@"
fi

numberFile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$numberFile" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -f "$numberFile"' EXIT

for _ in $(seq 100); do
  [ -s "$numberFile" ] && break
  kill -0 "$xvfb" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
[ -s "$numberFile" ] || { echo "Xvfb gave no display number" >&2; exit 1; }
export DISPLAY=":$(tr -d '\n' <"$numberFile")"
"$@"
