#!/usr/bin/env bash
# scripts/with-display with a private Xvfb: runs started at the same moment
# each get a display of their own, the command's exit code comes back, and
# nothing is left behind (no Xvfb, no lock or socket, nothing in TMPDIR),
# also when the run is ended by a signal.
set -euo pipefail
with_display=$1
runs=8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work/tmp"
mkdir "$TMPDIR"
export CLASSROOM_FORCE_XVFB=1
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Each run marks its display's root window, waits until every run has marked
# its own, then reads the mark back: two runs on one display see another's.
cat >"$work/run.sh" <<'RUN'
#!/bin/sh
id=$1 barrier=$2 runs=$3
xprop -root -f _WITH_DISPLAY_RUN 8s -set _WITH_DISPLAY_RUN "run$id" || exit 10
echo "$DISPLAY" >"$barrier/display.$id"
while [ "$(ls "$barrier" | grep -c '^display\.')" -lt "$runs" ]; do sleep 0.1; done
mark=$(xprop -root _WITH_DISPLAY_RUN) || exit 11
[ "$mark" = "_WITH_DISPLAY_RUN(STRING) = \"run$id\"" ] || { echo "run$id: $mark" >&2; exit 12; }
exit $((20 + id))
RUN
chmod +x "$work/run.sh"
mkdir "$work/barrier"
pids=()
for id in $(seq 1 $runs); do
    "$with_display" "$work/run.sh" "$id" "$work/barrier" "$runs" &
    pids+=($!)
done
for id in $(seq 1 $runs); do
    code=0
    wait "${pids[$((id - 1))]}" || code=$?
    [[ $code -eq $((20 + id)) ]] || fail "run $id ended with $code, not $((20 + id))"
done
displays=$(cat "$work"/barrier/display.* | sort -u | wc -l)
[[ $displays -eq $runs ]] || fail "$runs runs at once had $displays displays"

# Ended by a signal: the command gets it, the code says so, Xvfb goes. A
# shell started with SIGINT ignored cannot take it back, nor can its
# children: SIGINT is tried only when it reaches this script.
signals=(TERM HUP)
ignored=$(awk '/^SigIgn:/ { print $2 }' /proc/$$/status)
(((16#$ignored & 2) == 0)) && signals+=(INT)
for signal in "${signals[@]}"; do
    rm -f "$work/display"
    (
        trap - INT
        # shellcheck disable=SC2016 # expanded by the inner shell
        exec "$with_display" sh -c 'echo "$DISPLAY" >"$1.part"; mv "$1.part" "$1"; exec sleep 300' sh "$work/display"
    ) &
    run=$!
    while [[ ! -e $work/display ]]; do
        kill -0 "$run" 2>/dev/null || break
        sleep 0.1
    done
    display=$(cat "$work/display" 2>/dev/null || echo none)
    kill -s "$signal" "$run"
    code=0
    wait "$run" || code=$?
    [[ $code -eq $((128 + $(kill -l "$signal"))) ]] || fail "SIG$signal: ended with $code"
    number=${display#:}
    [[ ! -e /tmp/.X$number-lock && ! -e /tmp/.X11-unix/X$number ]] ||
        fail "SIG$signal: display $display left its lock or socket"
    if pgrep -f "Xvfb -displayfd 3 -auth $TMPDIR/" >/dev/null; then
        fail "SIG$signal: an Xvfb of this run is left"
    fi
done

left=$(ls -A "$TMPDIR")
[[ -z $left ]] || fail "left in TMPDIR: $left"
[[ $failures -eq 0 ]] && echo "with-display: all checks passed"
exit $((failures > 0))
