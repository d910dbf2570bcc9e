#!/usr/bin/env bash
# The product must not contain the WebDriver automation switch, the test
# flavour must, and the development build must not carry the embedded table.
set -euo pipefail
product=$1 dev=$2 automation=$3
switch=webkit_web_context_set_automation_allowed
table='kistenbote::core::embeddedAssetTable()'

fail() { echo "FAIL: $*" >&2; exit 1; }
imports() { nm -D --undefined-only "$1"; }
symbols() { nm -C "$1"; }

[[ $(imports "$product") != *"$switch"* ]] || fail "the product can allow automation"
[[ $(imports "$automation") == *"$switch"* ]] || fail "the automation flavour lacks the switch"
[[ $(symbols "$dev") != *"$table"* ]] || fail "the development build carries the embedded table"
[[ $(symbols "$product") == *"$table"* ]] || fail "the product lacks the embedded table"
echo "flavours ok"
