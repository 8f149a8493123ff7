#!/usr/bin/env bash
# Runs two commands in turn, A B A B ..., and prints each one's median wall time and the median,
# least and greatest of the pairwise ratios A/B: pairing keeps the ratio sound while the
# machine's speed drifts. One warm-up run of each is not counted. Usage:
#   bench/pair.sh [-n RUNS] 'COMMAND_A' 'COMMAND_B'    (each run by sh -c, output discarded)
set -eu
runs=9
if [ "${1:-}" = -n ]; then runs=$2; shift 2; fi
[ $# -eq 2 ] || { echo "usage: bench/pair.sh [-n RUNS] 'COMMAND_A' 'COMMAND_B'" >&2; exit 2; }
a=$1 b=$2

# Seconds one run of the command takes, or "fail".
one() {
  local start end
  start=$(date +%s%N)
  sh -c "$1" >/dev/null 2>&1 </dev/null || { echo fail; return; }
  end=$(date +%s%N)
  echo "$(((end - start) / 1000))"
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
one "$a" >/dev/null
one "$b" >/dev/null
ta=() tb=()
for ((i = 0; i < runs; i++)); do
  x=$(one "$a")
  y=$(one "$b")
  [ "$x" = fail ] && { echo "pair: A failed: $a" >&2; exit 1; }
  [ "$y" = fail ] && { echo "pair: B failed: $b" >&2; exit 1; }
  ta+=("$x") tb+=("$y")
done
printf '%s\n' "${ta[@]}" >"$tmp/a"
printf '%s\n' "${tb[@]}" >"$tmp/b"
paste "$tmp/a" "$tmp/b" | awk '
  function median(v, n,   i, j, t) {
    for (i = 2; i <= n; i++) { t = v[i]; for (j = i - 1; j >= 1 && v[j] > t; j--) v[j + 1] = v[j]; v[j + 1] = t }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  { n++; A[n] = $1 / 1e6; B[n] = $2 / 1e6; R[n] = $1 / $2 }
  END {
    lo = hi = R[1]
    for (i = 1; i <= n; i++) { if (R[i] < lo) lo = R[i]; if (R[i] > hi) hi = R[i] }
    printf "A median wall s  %.4f\nB median wall s  %.4f\n", median(A, n), median(B, n)
    printf "A/B wall         %.3f (least %.3f, greatest %.3f, %d pairs)\n", median(R, n), lo, hi, n
  }'
