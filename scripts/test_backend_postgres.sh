#!/usr/bin/env bash
# The real-server suites of documents, queries, live queries and the access rules once more with every
# uvo-backend they start on PostgreSQL: a throw-away cluster of its own (scripts/pg_test_cluster.sh), one
# database per server's data folder.
set -euo pipefail
cd "$(dirname "$0")/.."
env_file=$(mktemp "${TMPDIR:-/tmp}/uvo-pg-vitest.XXXXXX")
trap 'scripts/pg_test_cluster.sh stop "$env_file" >/dev/null 2>&1 || true; rm -f "$env_file"' EXIT
scripts/pg_test_cluster.sh start "$env_file" >/dev/null
UVO_TEST_SERVER_DATABASE=postgresql UVO_TEST_PG_ENV_FILE="$env_file" npx vitest run \
  backend/sdk/firestore.integration.test.ts backend/sdk/firestore.queries.test.ts backend/server/rules "$@"
