#!/usr/bin/env bash
# Fails when a source file differs from what clang-format makes of it (style in .clang-format).
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files '*.c' '*.h' '*.cpp' '*.hpp' | xargs clang-format --dry-run --Werror
