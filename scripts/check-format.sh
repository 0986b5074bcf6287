#!/usr/bin/env bash
# Fails when a C or C++ file that git tracks does not follow .clang-format.
#   scripts/check-format.sh [clang-format program]
# Reformat with: git ls-files '*.cpp' '*.h' '*.c' | xargs clang-format-14 -i
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
format="${1:-clang-format-14}"
cd "$here"
git ls-files -z '*.cpp' '*.h' '*.c' | xargs -0 "$format" --dry-run -Werror
