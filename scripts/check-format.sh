#!/usr/bin/env bash
# Fails when a C++ file git tracks differs from what .clang-format makes of it; lists those files.
set -euo pipefail
cd "$(dirname "$0")/.."
formatter=${CLANG_FORMAT:-clang-format-14}
bad=()
while IFS= read -r f; do
  "$formatter" --dry-run -Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done < <(git ls-files '*.h' '*.cpp' '*.c' | grep -v '^tests/jni/java/')
if [ ${#bad[@]} -gt 0 ]; then
  printf 'not formatted (run %s -i on them):\n' "$formatter"
  printf '  %s\n' "${bad[@]}"
  exit 1
fi
