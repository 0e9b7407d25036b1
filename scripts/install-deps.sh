#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need.
# Idempotent and quick when everything is already present.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git python3
  clang libclang-rt-14-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # core libraries
  libicu-dev libboost1.81-all-dev libtbb-dev
  llvm-16-dev
  libssl-dev libsqlite3-dev libpq-dev libarchive-dev
  zlib1g-dev libbz2-dev liblzma-dev libzstd-dev liblz4-dev
  libsimdjson-dev libpugixml-dev nlohmann-json3-dev libminizip-dev
  libcryptominisat5-dev libuchardet-dev
  unixodbc-dev odbc-postgresql libsqliteodbc
  # a PostgreSQL server the SQL reader tests start in a scratch directory
  postgresql
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}" >&2
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
