#!/usr/bin/env bash
# Starts the program. Until the desktop window lands this is the web
# application's development server on the port the host's development build loads.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
export NEXT_TELEMETRY_DISABLED=1
echo "Kistenbote: development server on http://localhost:3010/dashboard (Ctrl+C ends it)"
exec npx next dev -p 3010
