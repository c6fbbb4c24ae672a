#!/usr/bin/env bash
# Every test: types, lint (make lint), UI units, C++ (unit, integration, desktop under Xvfb) and browser end-to-end.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}

echo "== typecheck"; npm run --silent typecheck
echo "== lint";      scripts/lint.sh
echo "== ui units";  npx vitest run
echo "== native";    ctest --test-dir "$BUILD_DIR" --output-on-failure --timeout 600
echo "== backend on PostgreSQL"; scripts/test_backend_postgres.sh
if compgen -G "e2e/*.spec.ts" >/dev/null; then
  echo "== browser end-to-end"; npx playwright test
fi
