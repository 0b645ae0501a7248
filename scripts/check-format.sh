#!/usr/bin/env bash
# Fails when a C++ file of ours differs from the repository's .clang-format (clang-format 14).
# Usage: scripts/check-format.sh [--fix] [FILE...]   (default: every tracked source of ours)
set -euo pipefail
cd "$(dirname "$0")/.."

fix=0
if [[ "${1:-}" == "--fix" ]]; then
  fix=1
  shift
fi

formatter=$(command -v clang-format-14 || true)
if [[ -z "$formatter" ]]; then
  echo "clang-format-14 is missing (scripts/deps.sh test installs it)" >&2
  exit 2
fi

if [[ $# -gt 0 ]]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files -- 'engine/*' 'platform/*' 'game/*' 'content/*' 'app/*' 'tools/*' \
                                       'tests/*' 'bench/*' | grep -E '\.(cpp|h|hpp|cc)$')
fi

if [[ $fix -eq 1 ]]; then
  "$formatter" -i --style=file "${files[@]}"
  exit 0
fi

differ=()
for f in "${files[@]}"; do
  if ! "$formatter" --style=file --dry-run --Werror "$f" >/dev/null 2>&1; then
    differ+=("$f")
  fi
done
if [[ ${#differ[@]} -gt 0 ]]; then
  printf '%s\n' "${differ[@]}"
  echo "${#differ[@]} of ${#files[@]} files differ from .clang-format; scripts/check-format.sh --fix formats them" >&2
  exit 1
fi
echo "all ${#files[@]} files match .clang-format"
