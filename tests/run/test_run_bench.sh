#!/usr/bin/env bash
# ./run bench: runs every benchmark program of the folder, skips the build
# system's folders and files beside them, and fails when one benchmark fails.
set -u
RUN="$1"
# shellcheck source=/dev/null
source "$RUN"
set +e
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
BUILD="$work"
mkdir -p "$work/bench/bench_eq10_autogen" "$work/bench/CMakeFiles"
printf '#!/bin/sh\necho lauf >> "%s/ran_a"\n' "$work" > "$work/bench/bench_a"
printf '#!/bin/sh\necho lauf >> "%s/ran_b"\nexit 3\n' "$work" > "$work/bench/bench_b"
printf '#!/bin/sh\necho lauf >> "%s/ran_c"\n' "$work" > "$work/bench/bench_c"
chmod +x "$work/bench/bench_a" "$work/bench/bench_b" "$work/bench/bench_c"
echo 'nicht ausführbar' > "$work/bench/bench_d.cmake"

fail=0
check() { if ! eval "$1"; then echo "FEHLER: $2" >&2; fail=1; fi; }

run_benchmarks "$work/bench" > "$work/out" 2> "$work/err"
rc=$?
check '[ $rc -ne 0 ]' "ein fehlgeschlagener Benchmark muss den Exit-Code setzen (rc=$rc)"
for x in a b c; do check "[ -f '$work/ran_$x' ]" "bench_$x wurde nicht ausgeführt"; done
check "grep -q 'fehlgeschlagen: bench_b' '$work/err'" "der fehlgeschlagene Benchmark wird nicht genannt: $(cat "$work/err")"
check "! grep -q 'Is a directory' '$work/err'" "ein Ordner wurde ausgeführt"

rm -f "$work/bench/bench_b" "$work"/ran_*
run_benchmarks "$work/bench" > "$work/out" 2> "$work/err"
rc=$?
check '[ $rc -eq 0 ]' "alle Benchmarks erfolgreich, trotzdem rc=$rc: $(cat "$work/err")"

rm -f "$work"/bench/bench_a "$work"/bench/bench_c
run_benchmarks "$work/bench" > "$work/out" 2> "$work/err"
check '[ $? -ne 0 ]' "ohne Benchmarks muss der Lauf fehlschlagen"
exit $fail
