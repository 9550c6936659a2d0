#!/usr/bin/env bash
# Runs `quillet polish` against bench/hostile_ollama.py in one of its modes and reports what it
# cost: wall time, CPU time, peak resident memory, the exit status and the first line of stderr.
#   bench/hostile_polish.sh MODE [QUILLET_BINARY] [-- EXTRA quillet polish ARGUMENTS]
set -euo pipefail
cd "$(dirname "$0")/.."
mode=$1
binary=${2:-build/bin/quillet}
shift $(($# < 2 ? $# : 2))
[ "${1:-}" = "--" ] && shift

work=$(mktemp -d)
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$work"' EXIT
coproc SERVER { exec python3 bench/hostile_ollama.py "$mode"; }
server=$SERVER_PID
read -r port <&"${SERVER[0]}"

mkdir -p "$work/config/Quillet"
printf '[General]\nengineChoice=ollama\nollamaBaseURL=http://127.0.0.1:%s\n' "$port" \
    >"$work/config/Quillet/Quillet.conf"
status=0
echo draft | XDG_CONFIG_HOME="$work/config" /usr/bin/time -f '%e %U %S %M' -o "$work/time" \
    "$binary" polish "$@" >"$work/out" 2>"$work/err" || status=$?
read -r wall user system peak < <(tail -1 "$work/time")
printf '%s: %s s wall, %s s user + %s s system, peak %d MiB, status %s, %d bytes out\n' \
    "$mode" "$wall" "$user" "$system" $((peak / 1024)) "$status" "$(wc -c <"$work/out")"
grep -v "^Command exited" "$work/err" | head -${QUILLET_STDERR_LINES:-1} || true
