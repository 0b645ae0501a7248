#!/usr/bin/env bash
# Hostile and unlucky input at the command line: every mistake of the user is one line and a
# non-zero exit; damaged files, full disks and signals lose nothing; replays give the same trace.
set -uo pipefail
game="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
run() { timeout 60 "$game" --headless --data-dir "$work/data" "$@"; }

refused() {  # description, then the options
  local what="$1"; shift
  if run --frames 3 "$@" >"$work/out" 2>&1; then echo "$what: accepted"; fail=1; return; fi
  if ! grep -q . "$work/out"; then echo "$what: refused without a message"; fail=1; fi
}
refused "nan step" --step nan
refused "infinite step" --step inf
refused "negative seed" --seed -1
refused "seed past 64 bits" --seed 18446744073709551616
refused "frames past 64 bits" --frames 18446744073709551616
refused "empty data folder" --data-dir ""
refused "unknown scene" --scene Nope
refused "half a tutorial" --pref tutorialDone=1.5
refused "nan volume" --pref volumeOST=nan
refused "full disk trace" --frames 300 --trace /dev/full
refused "full disk screenshot" --frames 30 --screenshot /dev/full
refused "full disk recording" --frames 300 --audio-out /dev/full
refused "recording nowhere" --frames 30 --audio-out "$work/no/such/folder/mix.wav"
refused "unknown language" --pref language=xx
refused "huge setting" --pref "volumeOST=$(printf '%05000d' 1)"
refused "setting name with a tab" --pref $'a\tb=1'
touch "$work/plain-file"
refused "data folder on a file" --data-dir "$work/plain-file"
refused "data folder on a device" --data-dir /dev/null
grep -q "language" "$work/data/prefs.txt" 2>/dev/null && grep -q $'\txx$' "$work/data/prefs.txt" && {
  echo "language=xx was stored"; fail=1; }

# A dump of a cloud folder that is not there is refused and makes nothing.
if "$game" --cloud-dump --cloud-dir "$work/no-cloud" >/dev/null 2>&1; then echo "dump of nothing: accepted"; fail=1; fi
[[ -e "$work/no-cloud" ]] && { echo "dump of nothing made $work/no-cloud"; fail=1; }
if "$game" --cloud-dump --data-dir "$work/no-data" >/dev/null 2>&1; then echo "dump of no data folder: accepted"; fail=1; fi
[[ -e "$work/no-data" ]] && { echo "dump of nothing made $work/no-data"; fail=1; }

# The device's account file linked to a device or made a FIFO: one line, nobody signed in, no hang.
for kind in zero fifo; do
  mkdir -p "$work/acct-$kind"
  if [[ $kind == zero ]]; then ln -s /dev/zero "$work/acct-$kind/cloud-account.txt"; else mkfifo "$work/acct-$kind/cloud-account.txt"; fi
  timeout 20 "$game" --headless --frames 120 --data-dir "$work/acct-$kind" >"$work/out" 2>&1
  rc=$?
  [[ $rc -eq 0 ]] || { echo "account file ($kind): exit $rc"; fail=1; }
  [[ $(grep -c "device account file" "$work/out") -eq 1 ]] || { echo "account file ($kind): not one line"; cat "$work/out"; fail=1; }
done

# Typed by hand, stored with the type the game reads.
run --frames 1 --pref tutorialDone=1.0 --pref volumeOST=-80 2>/dev/null
grep -q "^i"$'\t'"tutorialDone"$'\t'"1$" "$work/data/prefs.txt" || { echo "tutorialDone=1.0 not an integer"; fail=1; }
grep -q "^f"$'\t'"volumeOST"$'\t'"-80$" "$work/data/prefs.txt" || { echo "volumeOST=-80 not a float"; fail=1; }

# A settings file that is a FIFO neither hangs the start nor stays in the way.
mkdir -p "$work/fifo" && mkfifo "$work/fifo/prefs.txt"
timeout 20 "$game" --headless --frames 5 --data-dir "$work/fifo" --pref vibration=1 2>/dev/null
[[ $? -eq 0 && -f "$work/fifo/prefs.txt" ]] || { echo "FIFO settings file: hung or not replaced"; fail=1; }

# Touch positions far off the screen are skipped, not fed to the physics.
printf '{"frame": 5, "touch": 0, "phase": "began", "wx": 1e37, "wy": 1e37}\n{"frame": 6, "touch": 0, "phase": "ended"}\n' \
  >"$work/far.jsonl"
run --frames 60 --input "$work/far.jsonl" 2>/dev/null || { echo "far touches: exit $?"; fail=1; }

# SIGTERM ends a headless run through the normal shutdown: the settings are saved.
mkdir -p "$work/term"
"$game" --headless --data-dir "$work/term" --pref tutorialDone=1 --frames 100000000 2>/dev/null &
pid=$!
sleep 1
kill -TERM "$pid"
wait "$pid"; rc=$?
[[ $rc -eq 0 ]] || { echo "SIGTERM: exit $rc"; fail=1; }
grep -q "tutorialDone" "$work/term/prefs.txt" 2>/dev/null || { echo "SIGTERM: settings not saved"; fail=1; }

# SIGHUP (the terminal went away) and SIGINT end a run as SIGTERM does: settings kept, the trace whole.
for sig in HUP INT; do
  mkdir -p "$work/sig$sig"
  "$game" --headless --data-dir "$work/sig$sig" --pref tutorialDone=1 --autoplay monkey --frames 100000000 \
    --trace "$work/sig$sig.jsonl" 2>/dev/null &
  pid=$!
  sleep 1
  kill -"$sig" "$pid"
  wait "$pid"; rc=$?
  [[ $rc -eq 0 ]] || { echo "SIG$sig: exit $rc"; fail=1; }
  tail -n 1 "$work/sig$sig/prefs.txt" 2>/dev/null | grep -q '^end' || { echo "SIG$sig: settings not saved"; fail=1; }
  [[ -s "$work/sig$sig.jsonl" && "$(tail -c 1 "$work/sig$sig.jsonl" | od -An -c | tr -d ' ')" == '\n' ]] &&
    tail -n 1 "$work/sig$sig.jsonl" | grep -q '}$' || { echo "SIG$sig: the trace ends mid-line"; fail=1; }
done

# A replay gives the recorded run's trace; a damaged one or one of another build is refused.
run --frames 4000 --seed 11 --pref tutorialDone=1 --autoplay greedy --ads close --record "$work/r.jsonl" \
    --trace "$work/t1.jsonl" 2>/dev/null
"$game" --headless --replay "$work/r.jsonl" --trace "$work/t2.jsonl" 2>/dev/null || { echo "replay: exit $?"; fail=1; }
cmp -s "$work/t1.jsonl" "$work/t2.jsonl" || { echo "replay: another trace"; fail=1; }
[[ $(wc -l <"$work/t1.jsonl") -gt 50 ]] || { echo "replay: the recorded run did nothing"; fail=1; }
sed '3s/.*/{"dt": "soon"}/' "$work/r.jsonl" >"$work/damaged.jsonl"
sed '1s/"build":"[^"]*"/"build":"0.0+old"/' "$work/r.jsonl" >"$work/old.jsonl"
for bad in damaged old; do
  if "$game" --headless --replay "$work/$bad.jsonl" >"$work/out" 2>&1; then echo "replay: $bad one accepted"; fail=1; fi
  grep -q "replay" "$work/out" || { echo "replay: $bad one refused without a message"; fail=1; }
done

# A window replay with an hour-long frame stays responsive: it waits a stall's length at most, in
# short slices, and a SIGTERM ends it at once (SDL's dummy video driver gives the window here).
{ head -1 "$work/r.jsonl"; for _ in 1 2 3; do echo '{"dt": 0.016}'; done; echo '{"dt": 3600}';
  for _ in $(seq 1 600); do echo '{"dt": 0.5}'; done; } >"$work/hour.jsonl"
"$game" --replay "$work/hour.jsonl" 2>/dev/null &
pid=$!
sleep 1
kill -TERM "$pid"
start=$SECONDS
wait "$pid"; rc=$?
[[ $rc -eq 0 ]] || { echo "window replay: exit $rc after SIGTERM"; fail=1; }
(( SECONDS - start <= 2 )) || { echo "window replay: $((SECONDS - start)) s to stop after SIGTERM"; fail=1; }
exit $fail
