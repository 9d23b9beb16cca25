#!/usr/bin/env bash
# The plug-in exports exactly the host interface's C entry points listed in exports.txt.
set -euo pipefail
diff <(nm -D --defined-only "$1" | awk '{print $3}' | sort) "$(dirname "$0")/exports.txt"
