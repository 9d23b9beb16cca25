#!/usr/bin/env bash
# Builds the plug-in and the stand-alone host, then runs the host: it loads
# libQZ-UnityPlugin.so the way the engine does, runs a few frames, prints the
# plug-in's log stack and shuts it down.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
bash scripts/deps.sh $(cat scripts/packages.d/*.txt | sed -e 's/#.*//' | tr -s ' \n' ' ')
cmake -S . -B build/demo -G Ninja -DCMAKE_BUILD_TYPE=Release -DQZ_BUILD_TESTS=OFF
cmake --build build/demo -j "${QZ_JOBS:-$(nproc)}" --target qz_standalone_host
mkdir -p build/demo/data
exec ./build/demo/SDK/Samples/qz_standalone_host --data build/demo/data "$@"
