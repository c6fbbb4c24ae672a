#!/usr/bin/env bash
# Builds the request-decoding fuzzer with clang (libFuzzer + AddressSanitizer) and runs it for a bounded
# time. Usage: run_fuzz.sh <backend/server source dir> <work dir> <seconds>. Fails loudly without clang.
set -euo pipefail
src=$1
work=$2
seconds=${3:-20}
CXX=${UVO_FUZZ_CXX:-clang++}
if ! command -v "$CXX" >/dev/null; then
  echo "FAIL: $CXX is not installed; the fuzzer needs clang with libFuzzer (apt-get install clang)." >&2
  exit 1
fi
mkdir -p "$work/corpus"
cp -n "$src"/fuzz/seeds/* "$work/corpus/" 2>/dev/null || true
bin="$work/wire_fuzz"
sources=(fuzz/wire_fuzz.cc src/wire.cc src/value.cc src/value_json.cc src/paths.cc src/index_config.cc
         src/write_application.cc src/query.cc src/status.cc ../../third_party/boost/boost_impl.cc)
newest=0
for s in "${sources[@]/#/$src/}" "$src"/src/*.h "$src"/include/uvo/backend/*.h; do
  t=$(stat -c %Y "$s")
  if (( t > newest )); then newest=$t; fi
done
if [[ ! -x "$bin" ]] || (( $(stat -c %Y "$bin") < newest )); then
  echo "building $bin"
  "$CXX" -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -DBOOST_JSON_NO_LIB -DBOOST_URL_NO_LIB -I"$src/include" -I"$src/src" \
    "${sources[@]/#/$src/}" -o "$bin.tmp"
  mv "$bin.tmp" "$bin"
fi
echo "fuzzing for ${seconds}s"
"$bin" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$work/" "$work/corpus"
