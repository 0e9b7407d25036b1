#!/usr/bin/env bash
# A real engine session, end to end: installs what is missing, builds the engine and the test
# peer, starts `zephra-engine go <dir>` through the peer, runs the handshake, plov requests, a
# batch and quit, and prints every reply and the engine's query log.
#
# Plov execution arrives with later parts of the system; until then a request that must be
# computed is answered with a clear error reply, and a request whose caller holds fresh data is
# answered with the final reply alone.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
JOBS=${JOBS:-$(nproc)}

bash scripts/install-deps.sh
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD" -j "$JOBS" --target zephra-engine kxvp-peer

engine="$BUILD/engine/program/zephra-engine"
peer="$BUILD/tools/kxvp_peer/kxvp-peer"
base=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-demo.XXXXXX")

cat > "$base/sales.plov-request" <<'REQUEST'
plov-request {
  reference-path "/projects/demo/sales.plov"
  plov {
    osprel {
      odbc-input {
        connect-string "Driver=PostgreSQL;Server=db;Uid=report;Pwd=not-in-the-log"
      }
    }
  }
}
REQUEST
# The freshness token of data that depends on nothing: the caller's copy is always current.
cat > "$base/fresh.token" <<'TOKEN'
token {
  today -1
  files
  local-files
}
TOKEN

echo "== $("$engine" -v)"
echo "== session in $base"
status=0
"$peer" "$engine" "$base" \
  handshake \
  plov "@$base/sales.plov-request" "token=@$base/fresh.token" wwt=3 \
  plov "@$base/sales.plov-request" wwt=3 \
  batch "@$base/sales.plov-request" "@$base/sales.plov-request" "not a request {" "tokens=@$base/fresh.token,," wwt=3 \
  quit || status=$?

echo
echo "== query log ($base/logs/query.log)"
cat "$base/logs/query.log"
exit "$status"
