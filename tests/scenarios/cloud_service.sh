#!/usr/bin/env bash
# The game as a client of a real sushi-server on a free loopback port, the good bot playing whole
# games headless through --cloud-url, each device a data folder of its own:
#   two accounts: both are on both boards, all time and this week, with the values of their bills;
#   one account on two devices at once: the saved game is the better of everything either played,
#   on the service and on both devices, and the boards never go lower;
#   the server SIGKILLed in the middle of a game: the game plays on to its bill, the game waits in
#   the device's queue, and reaches the boards once the server is back; nothing the server had
#   acknowledged is lost; no token is ever in a log or a trace.
set -euo pipefail
game="$1"
server="${2:-}"
if [[ -z "$server" || ! -x "$server" ]]; then
  echo "SKIPPED: sushi-server is not built; the game's service tests need it"
  exit 77
fi
work=$(mktemp -d)
server_pid=""
cleanup() {
  [[ -n "$server_pid" ]] && kill -KILL "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail=0

start_server() {  # [port]
  : >"$work/server.log"
  "$server" --listen "127.0.0.1:${1:-0}" --data-dir "$work/srv" --verify-workers 2 >>"$work/server.log" 2>&1 &
  server_pid=$!
  for _ in $(seq 1 200); do
    url=$(grep -o 'http://127.0.0.1:[0-9]*' "$work/server.log" | head -n 1 || true)
    [[ -n "$url" ]] && return 0
    sleep 0.05
  done
  echo "sushi-server did not start:"; cat "$work/server.log"; exit 1
}
play() {  # device seed frames
  "$game" --headless --frames "$3" --seed "$2" --data-dir "$work/$1" --pref tutorialDone=1 --autoplay good \
          --cloud-url "$url" --trace "$work/$1-$2.jsonl" 2>>"$work/$1.log"
}
visit() {  # device: starts the game and stays at the title for a while (sign-in, merge, writes)
  "$game" --headless --frames 1500000 --data-dir "$work/$1" --cloud-url "$url" 2>>"$work/$1.log"
}
account() { jq -r --arg u "$url" '.[$u].account' "$work/$1/cloud-token.json"; }
token() { jq -r --arg u "$url" '.[$u].token' "$work/$1/cloud-token.json"; }
best() { grep -P '^s\tSavedGame\t' "$work/$1/prefs.txt" | cut -f3; }  # account;score;plates
# The best bill of a run (a run may begin a second game after its first bill).
bill() { jq -s -r '[.[] | select(.name == "GameOver" and .depth == 0) | .before.score] | max // empty' "$work/$1-$2.jsonl"; }
board_value() {  # board period account
  curl -s "$url/v1/boards/$1?period=$2&limit=100" | jq -r --arg a "$3" '.entries[] | select(.account == $a) | .value'
}
expect_board() {  # what board period account value
  local got; got=$(board_value "$2" "$3" "$4")
  if [[ "$got" != "$5" ]]; then echo "$1: $2/$3 of $4 is '$got', not $5"; fail=1; fi
}
expect_both() {  # what account score plates
  for period in all week; do
    expect_board "$1" leaderboard_score "$period" "$2" "$3"
    expect_board "$1" leaderboard_sushi_eaten "$period" "$2" "$4"
  done
}
saved() { curl -s -H "Authorization: Bearer $(token "$1")" "$url/v1/saves/SavedGame" | jq -r .data | base64 -d; }

start_server
# Two accounts, at the same time.
play a 7 36000 & p1=$!; play b 11 36000 & p2=$!; wait "$p1" "$p2"
A=$(account a); B=$(account b)
[[ -n "$A" && -n "$B" && "$A" != "$B" ]] || { echo "two devices did not make two accounts: '$A' '$B'"; exit 1; }
for d in a b; do
  if [[ -z "$(bill "$d" "$([[ $d == a ]] && echo 7 || echo 11)")" ]]; then echo "device $d saw no bill"; fail=1; fi
done
IFS=';' read -r _ a_score a_plates <<<"$(best a)"
IFS=';' read -r _ b_score b_plates <<<"$(best b)"
[[ "$a_score" == "$(bill a 7)" ]] || { echo "device a keeps $a_score, its bill showed $(bill a 7)"; fail=1; }
expect_both "two accounts" "$A" "$a_score" "$a_plates"
expect_both "two accounts" "$B" "$b_score" "$b_plates"

# Account A on a second device (its token copied, as a phone restores an account), both playing at
# once: c the better game, a a worse one.
mkdir -p "$work/c"
cp -p "$work/a/cloud-token.json" "$work/c/"
play c 5 36000 & p1=$!; play a 3 36000 & p2=$!; wait "$p1" "$p2"
# Each device starts once more and merges what the other wrote.
visit a
visit c
c_bill=$(bill c 5); a_bill=$(bill a 3)
top=$(( a_score > c_bill ? a_score : c_bill )); top=$(( top > a_bill ? top : a_bill ))
IFS=';' read -r _ s p <<<"$(saved a)"
[[ "$s" == "$top" ]] || { echo "one account, two devices: the saved game holds $s, the best bill was $top"; fail=1; }
# Nothing a device holds is above what the service keeps.
for d in a c; do
  IFS=';' read -r _ ds dp <<<"$(best $d)"
  (( ds <= s && dp <= p )) || { echo "device $d keeps $(best $d), above the service's $A;$s;$p"; fail=1; }
done
expect_board "never lowered" leaderboard_score all "$A" "$top"
expect_board "never lowered" leaderboard_score week "$A" "$top"
expect_board "never lowered" leaderboard_sushi_eaten all "$A" "$p"

# SIGKILL in the middle of a game: the device has just signed in (a new account) when the server
# goes; the game plays on to its bill.
port=${url##*:}
"$game" --headless --frames 36000 --seed 13 --data-dir "$work/k" --pref tutorialDone=1 --autoplay good \
        --cloud-url "$url" --trace "$work/k-13.jsonl" 2>>"$work/k.log" &
game_pid=$!
for _ in $(seq 1 400); do [[ -s "$work/k/cloud-token.json" ]] && break; sleep 0.005; done
kill -KILL "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=""
wait "$game_pid" || { echo "the game did not end well without its server"; fail=1; }
K=$(account k)
k_bill=$(bill k 13)
[[ -n "$k_bill" ]] || { echo "no bill without the server"; fail=1; }
queued=$(find "$work/k/score-queue" -name '*.json' | wc -l)
[[ "$queued" == 1 ]] || { echo "the game played without its server is not queued ($queued files)"; fail=1; }
start_server "$port"
visit k
queued=$(find "$work/k/score-queue" -name '*.json' | wc -l)
[[ "$queued" == 0 ]] || { echo "the queue still holds $queued games once the server is back"; fail=1; }
expect_board "after SIGKILL" leaderboard_score all "$K" "$k_bill"
expect_board "after SIGKILL" leaderboard_score week "$K" "$k_bill"
# What the server had acknowledged before it was killed is all there.
expect_board "acknowledged" leaderboard_score all "$B" "$b_score"
expect_board "acknowledged" leaderboard_score all "$A" "$top"

# The tokens are secrets: in no log or trace, and their file is the user's alone.
for d in a b c k; do
  t=$(token "$d")
  if grep -rqF "$t" "$work"/*.log "$work"/*.jsonl; then echo "device $d's token is in a log or a trace"; fail=1; fi
  [[ "$(stat -c %a "$work/$d/cloud-token.json")" == 600 ]] || { echo "device $d's token file is not 0600"; fail=1; }
done
if [[ $fail -ne 0 ]]; then
  for f in "$work"/*.log; do echo "== $f"; tail -n 15 "$f"; done
fi
exit $fail
