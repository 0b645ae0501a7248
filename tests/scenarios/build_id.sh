#!/usr/bin/env bash
# The build's identity depends on what shapes play and on nothing else: the same files in another
# folder (outside a git checkout) give the same identity; one changed byte gives another.
set -euo pipefail
src="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
id() { cmake -DSOURCE_DIR="$1" -DOUTPUT="$work/id.h" -P "$src/cmake/GameBuildId.cmake" >/dev/null && cat "$work/id.h"; rm -f "$work/id.h"; }
fail=0
here=$(id "$src")
mkdir -p "$work/tree"
if git -C "$src" rev-parse --git-dir >/dev/null 2>&1; then
  (cd "$src" && git -c core.quotepath=off ls-files --cached --others --exclude-standard -- engine game content platform assets |
    while IFS= read -r f; do [[ -f "$f" ]] && printf '%s\0' "$f"; done | xargs -0 cp --parents -t "$work/tree")
else
  for d in engine game content platform assets; do cp -r "$src/$d" "$work/tree/"; done
fi
there=$(id "$work/tree")
[[ "$here" == "$there" ]] || { echo "another folder, another identity: $here / $there"; fail=1; }
grep -q 'SUSHI_GAME_BUILD_ID "sc1-[0-9a-f]\{32\}"' <<<"$here" || { echo "not an identity: $here"; fail=1; }
printf ' ' >>"$work/tree/game/core/Events.h"
changed=$(id "$work/tree")
[[ "$changed" != "$here" ]] || { echo "a changed source kept the identity"; fail=1; }
exit $fail
