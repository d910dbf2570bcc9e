#!/usr/bin/env bash
# A start that cannot build the application (here: no display) ends with exit
# code 101 and one fatal report naming the thread, the location and the message.
set -uo pipefail
program=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

report=$(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$scratch" XDG_DATA_HOME="$scratch/data" \
  XDG_CACHE_HOME="$scratch/cache" NO_AT_BRIDGE=1 "$program" 2>&1 >/dev/null)
code=$?
fail() { echo "FAIL: $*"; echo "report was: $report"; exit 1; }
[ "$code" -eq 101 ] || fail "exit code $code, expected 101"
[[ $report == *"fatal error in thread 'main' at src/app/run_shell.cpp:"* ]] || fail "no thread and location"
[[ $report == *": Fehler beim Starten von Kistenwart: cannot open the display"* ]] || fail "message"
echo "start failure ok"
