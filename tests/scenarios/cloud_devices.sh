#!/usr/bin/env bash
# Devices sharing one cloud folder, as real game processes that play to the bill:
#   two accounts at once: both are ranked on both leaderboards;
#   one account on two devices at once: its best is the larger of the two, in the leaderboards and
#   in the saved game once each device has started again;
#   SIGKILL at random moments of a run that saves: the settings file and the database stay
#   readable and the best values are the old or the new ones, never lower.
set -euo pipefail
game="$1"
data="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
play() {  # data-dir account script [frames]
  local dir="$1" account="$2" script="$3" frames="${4:-6000}"
  "$game" --headless --scene SampleScene --frames "$frames" --seed 3 --data-dir "$dir" --cloud-dir "$work/cloud" --account "$account" \
          --pref tutorialDone=1 --ads fail --input "$data/$script" 2>>"$work/log.txt"
}
dump() { "$game" --cloud-dump --cloud-dir "$work/cloud"; }
expect() {  # what pattern
  if ! dump | grep -q "$2"; then echo "$1: missing $2"; dump; fail=1; fi
}

play "$work/a" alice one_plate.jsonl & play "$work/b" bob three_plates.jsonl & wait
expect "two accounts" '"board":"leaderboard_score","account":"bob","value":300,'
expect "two accounts" '"board":"leaderboard_score","account":"alice","value":100,'
expect "two accounts" '"board":"leaderboard_sushi_eaten","account":"bob","value":3,'
expect "two accounts" '"board":"leaderboard_sushi_eaten","account":"alice","value":1,'

# alice on a second device, at the same time as on the first: the better game wins.
play "$work/c" alice three_plates.jsonl & play "$work/a" alice one_plate.jsonl & wait
# Each device starts once more and merges what the other wrote.
play "$work/a" alice one_plate.jsonl 60
play "$work/c" alice one_plate.jsonl 60
expect "same account" '"board":"leaderboard_score","account":"alice","value":300,'
expect "same account" '"kind":"save","account":"alice","name":"SavedGame","version":[0-9]*,"text":"alice;300;3"'
expect "same account" '"board":"leaderboard_score","account":"bob","value":300,'
if ! grep -q $'SavedGame\talice;300;3' "$work/c/prefs.txt"; then
  echo "device c keeps $(grep SavedGame "$work/c/prefs.txt")"; fail=1
fi

# SIGKILL: a device with (carol, 100, 1) plays a game worth (300, 3) and is killed at a random moment.
mkdir -p "$work/base"
"$game" --headless --scene SampleScene --frames 6000 --seed 3 --data-dir "$work/base" --cloud-dir "$work/base/cloud" --account carol \
        --pref tutorialDone=1 --ads fail --input "$data/one_plate.jsonl" 2>>"$work/log.txt"
start=$(date +%s%N)
"$game" --headless --scene SampleScene --frames 6000 --seed 3 --data-dir "$work/full" --cloud-dir "$work/full/cloud" --account carol \
        --pref tutorialDone=1 --ads fail --input "$data/three_plates.jsonl" 2>>"$work/log.txt"
length=$(( ($(date +%s%N) - start) / 1000 ))  # microseconds of one whole run
for i in $(seq 1 16); do
  rm -rf "$work/k"; cp -r "$work/base" "$work/k"
  "$game" --headless --scene SampleScene --frames 6000 --seed 3 --data-dir "$work/k" --cloud-dir "$work/k/cloud" --account carol \
          --ads fail --input "$data/three_plates.jsonl" 2>>"$work/log.txt" &
  pid=$!
  sleep "$(awk -v n="$length" -v r="$RANDOM" 'BEGIN { printf "%.6f", (n * (0.3 + 0.8 * r / 32767)) / 1e6 }')"
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if ! head -n 1 "$work/k/prefs.txt" | grep -q '^sushi-prefs' || ! tail -n 1 "$work/k/prefs.txt" | grep -q '^end'; then
    echo "kill $i: the settings file is damaged"; fail=1
  fi
  local_copy=$(grep $'^s\tSavedGame\t' "$work/k/prefs.txt" | cut -f3)
  case "$local_copy" in
    "carol;100;1" | "carol;300;3") ;;
    *) echo "kill $i: local copy '$local_copy'"; fail=1 ;;
  esac
  cloud=$("$game" --cloud-dump --cloud-dir "$work/k/cloud") || { echo "kill $i: the database is damaged"; fail=1; }
  if ! grep -q '"text":"carol;\(100;1\|300;3\)"' <<<"$cloud"; then echo "kill $i: cloud holds: $cloud"; fail=1; fi
  if ! grep -q '"board":"leaderboard_score","account":"carol","value":\(100\|300\),' <<<"$cloud"; then
    echo "kill $i: leaderboard holds: $cloud"; fail=1
  fi
done
# Two copies of the game on one data folder: the second says so and leaves, so the first's best
# is never saved over.
rm -rf "$work/two"; cp -r "$work/base" "$work/two"
"$game" --headless --scene SampleScene --frames 100000000 --seed 3 --data-dir "$work/two" --cloud-dir "$work/two/cloud" \
        --account carol --ads fail --input "$data/three_plates.jsonl" 2>>"$work/log.txt" &
first=$!
for _ in $(seq 1 100); do grep -q "$first" "$work/two/running.lock" 2>/dev/null && break; sleep 0.1; done
"$game" --headless --scene SampleScene --frames 600 --seed 3 --data-dir "$work/two" --cloud-dir "$work/two/cloud" \
        --account carol --ads fail --input "$data/one_plate.jsonl" >"$work/second.txt" 2>&1 && rc=0 || rc=$?
[[ $rc -eq 3 ]] || { echo "second copy on one folder: exit $rc"; fail=1; }
grep -q "already running on the data folder" "$work/second.txt" || { echo "second copy: no word why"; cat "$work/second.txt"; fail=1; }
for _ in $(seq 1 300); do grep -q $'SavedGame\tcarol;300;3' "$work/two/prefs.txt" && break; sleep 0.1; done
kill -TERM "$first"; wait "$first" || { echo "first copy: exit $?"; fail=1; }
grep -q $'SavedGame\tcarol;300;3' "$work/two/prefs.txt" || { echo "two copies: $(grep SavedGame "$work/two/prefs.txt")"; fail=1; }

# A run that ends 11 frames after its bill with the cloud a second slow: the best is on the
# device already, and the end waits for the cloud's copy. The bill's frame comes from a trace.
rm -rf "$work/q"; cp -r "$work/base" "$work/q"
"$game" --headless --scene SampleScene --frames 3000 --seed 3 --data-dir "$work/q" --cloud-dir "$work/q/cloud" \
        --account carol --ads fail --cloud-latency 1000 --input "$data/three_plates.jsonl" --trace "$work/bill.jsonl" \
        2>>"$work/log.txt"
bill=$(grep -m 1 '"name":"GameOver"' "$work/bill.jsonl" | sed -E 's/^\{"frame":([0-9]+).*/\1/')
rm -rf "$work/q"; cp -r "$work/base" "$work/q"
"$game" --headless --scene SampleScene --frames $((bill + 11)) --seed 3 --data-dir "$work/q" --cloud-dir "$work/q/cloud" \
        --account carol --ads fail --cloud-latency 1000 --input "$data/three_plates.jsonl" 2>>"$work/log.txt"
grep -q $'SavedGame\tcarol;300;3' "$work/q/prefs.txt" || { echo "$((bill + 11)) frames: device keeps $(grep SavedGame "$work/q/prefs.txt")"; fail=1; }
"$game" --cloud-dump --cloud-dir "$work/q/cloud" | grep -q '"text":"carol;300;3"' || {
  echo "$((bill + 11)) frames: cloud holds $("$game" --cloud-dump --cloud-dir "$work/q/cloud")"; fail=1; }

# A new best survives any quit right after the bill while the cloud is slow: SIGTERM, SIGINT and
# SIGHUP wait for the cloud's answers, and both copies hold it.
for sig in TERM INT HUP; do
  rm -rf "$work/q" "$work/q.jsonl"; cp -r "$work/base" "$work/q"
  "$game" --headless --scene SampleScene --frames 100000000 --seed 3 --data-dir "$work/q" --cloud-dir "$work/q/cloud" \
          --account carol --ads fail --cloud-latency 1000 --input "$data/three_plates.jsonl" --trace "$work/q.jsonl" \
          2>>"$work/log.txt" &
  pid=$!
  for _ in $(seq 1 200); do grep -q '"name":"GameOver"' "$work/q.jsonl" 2>/dev/null && break; sleep 0.05; done
  kill -"$sig" "$pid"
  wait "$pid" || { echo "SIG$sig after the bill: exit $?"; fail=1; }
  grep -q $'SavedGame\tcarol;300;3' "$work/q/prefs.txt" || { echo "SIG$sig: device keeps $(grep SavedGame "$work/q/prefs.txt")"; fail=1; }
  # The quit's wait is bounded: on a machine too busy to finish the cloud's chain in it, the
  # next start must finish it.
  if ! "$game" --cloud-dump --cloud-dir "$work/q/cloud" | grep -q '"text":"carol;300;3"'; then
    echo "SIG$sig: the cloud's copy was left to the next start"
    "$game" --headless --scene SampleScene --frames 600 --seed 3 --data-dir "$work/q" --cloud-dir "$work/q/cloud" \
            --account carol --ads fail 2>>"$work/log.txt"
    "$game" --cloud-dump --cloud-dir "$work/q/cloud" | grep -q '"text":"carol;300;3"' || {
      echo "SIG$sig: cloud holds $("$game" --cloud-dump --cloud-dir "$work/q/cloud")"; fail=1; }
  fi
done

# Score reports that fail are kept: the board stays at 100 over three starts that cannot report,
# and holds 300 after the first start that can.
rm -rf "$work/rep"; cp -r "$work/base" "$work/rep"
report() {  # frames, extra options...
  local frames=$1; shift
  "$game" --headless --scene SampleScene --frames "$frames" --seed 3 --data-dir "$work/rep" --cloud-dir "$work/rep/cloud" \
          --account carol --ads fail --input "$data/three_plates.jsonl" "$@" 2>>"$work/log.txt"
}
report 600 --cloud-fail report
for _ in 1 2 3; do report 60 --cloud-fail report; done
"$game" --cloud-dump --cloud-dir "$work/rep/cloud" | grep -q '"board":"leaderboard_score","account":"carol","value":100,' ||
  { echo "failed reports: the board moved while reports failed"; fail=1; }
report 60
"$game" --cloud-dump --cloud-dir "$work/rep/cloud" | grep -q '"board":"leaderboard_score","account":"carol","value":300,' ||
  { echo "failed reports: never arrived: $("$game" --cloud-dump --cloud-dir "$work/rep/cloud")"; fail=1; }

if grep -q "damaged" "$work/log.txt"; then echo "a damaged file was reported:"; grep damaged "$work/log.txt"; fail=1; fi
echo "devices: $(dump | wc -l) cloud lines; 16 kills, one run ${length} us"
exit $fail
