#!/usr/bin/env bash
# Compares two builds of the frames benchmark on the same machine in the same run:
#   bench/compare_frames.sh [-n RUNS] [-s WxH] [-c STRESS_CPUS] [-o DIR] [--quiet-only|--stress-only] \
#       NAME=path/to/bench_frames NAME=path/to/bench_frames
#   bench/compare_frames.sh --report DIR      (the tables of a kept DIR again)
# Each binary runs RUNS times (2), the two taking turns (the first of a pair alternates), each run
# under a fresh Xvfb of that size (1280x1024), where the game goes full screen over the whole
# desktop, drawn by llvmpipe. All of that once on the machine as it is and once beside
# `stress-ng --cpu STRESS_CPUS` (half the cores). Prints a table per condition: for each scene the
# presented and drawn frames a second, the CPU cores and the main thread's share of them for each
# binary (mean of the runs, with their range), then the two latencies. Every run's JSON is kept in
# DIR (a new folder in /tmp by default).
set -euo pipefail

runs=2
size=1280x1024
stress_cpus=$(($(nproc) / 2))
out=""
conditions="quiet stress"
report_only=""
while [ $# -gt 0 ]; do
  case $1 in
    -n) runs=$2; shift 2 ;;
    -s) size=$2; shift 2 ;;
    -c) stress_cpus=$2; shift 2 ;;
    -o) out=$2; shift 2 ;;
    --quiet-only) conditions=quiet; shift ;;
    --stress-only) conditions=stress; shift ;;
    --report) report_only=1; out=$2; shift 2 ;;
    -h|--help) sed -n '2,11p' "$0"; exit 0 ;;
    *) break ;;
  esac
done

xvfb_pid="" stress_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  if [ -n "$stress_pid" ]; then kill "$stress_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
}

# One run of one binary under its own X server; its JSON goes to the file named.
run_one() {  # BINARY JSON
  local file
  file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "${size}x24" -noreset -nolisten tcp 3>"$file" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$file" ] && break; sleep 0.1; done
  [ -s "$file" ] || { echo "Xvfb did not start" >&2; exit 1; }
  DISPLAY=":$(head -n 1 "$file")" timeout 300 "$1" --benchmark_format=json --benchmark_out="$2" \
    --benchmark_out_format=json >/dev/null 2>"$2.stderr" || echo "  exit $?: see $2.stderr" >&2
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
  rm -f "$file"
}

measure() {  # NAME=BINARY NAME=BINARY
  [ $# -eq 2 ] || { echo "usage: $0 [options] NAME=BINARY NAME=BINARY (see --help)" >&2; exit 2; }
  local names=() binaries=() pair
  for pair in "$@"; do
    names+=("${pair%%=*}")
    binaries+=("$(realpath "${pair#*=}")")
    [ -x "${binaries[-1]}" ] || { echo "not a program: ${pair#*=}" >&2; exit 2; }
  done
  if [[ $conditions == *stress* ]] && ! command -v stress-ng >/dev/null; then
    echo "stress-ng is missing: apt-get install stress-ng" >&2
    exit 2
  fi
  [ -n "$out" ] || out=$(mktemp -d /tmp/compare_frames_XXXXXX)
  mkdir -p "$out"
  printf '%s\n' "${names[@]}" >"$out/names"
  export ALSOFT_DRIVERS=null KOV_MESSAGE_BOX=stderr LIBGL_ALWAYS_SOFTWARE=1 KOV_SWAP_INTERVAL=0
  trap cleanup EXIT
  local started condition run i order
  started=$(date +%s)
  for condition in $conditions; do
    printf '%s\n' "$size" "$stress_cpus" "$runs" "$(cut -d' ' -f1-3 /proc/loadavg)" >"$out/$condition.meta"
    if [ "$condition" = stress ]; then
      stress-ng --cpu "$stress_cpus" --timeout 3600 >/dev/null 2>&1 &
      stress_pid=$!
      sleep 2
    fi
    for run in $(seq "$runs"); do
      order=(0 1)
      [ $((run % 2)) -eq 0 ] && order=(1 0)
      for i in "${order[@]}"; do
        echo "$condition run $run/$runs: ${names[$i]}" >&2
        run_one "${binaries[$i]}" "$out/$condition-${names[$i]}-$run.json"
      done
    done
    if [ -n "$stress_pid" ]; then
      kill "$stress_pid" 2>/dev/null || true
      wait "$stress_pid" 2>/dev/null || true
      stress_pid=""
    fi
  done
  echo "took $(($(date +%s) - started)) s; runs kept in $out" >&2
}

report() {
  python3 - "$out" <<'PY'
import json, os, statistics, sys

out = sys.argv[1]
names = open(os.path.join(out, "names")).read().split()

def load(condition, name, runs):
    found = []
    for run in range(1, runs + 1):
        try:
            with open(os.path.join(out, f"{condition}-{name}-{run}.json")) as f:
                found.append({b["name"].split("/")[0]: b for b in json.load(f)["benchmarks"]})
        except (OSError, ValueError, KeyError):
            found.append({})
    return found

def figure(results, bench, counter):
    values = [r[bench][counter] for r in results
              if bench in r and not r[bench].get("error_occurred") and counter in r[bench]]
    if not values:
        return "-"
    mean = statistics.fmean(values)
    fmt = (lambda v: f"{v:.0f}") if mean >= 10 else (lambda v: f"{v:.2f}")
    return fmt(mean) if len(values) == 1 else f"{fmt(mean)} ({fmt(min(values))}-{fmt(max(values))})"

for condition in ("quiet", "stress"):
    meta = os.path.join(out, f"{condition}.meta")
    if not os.path.exists(meta):
        continue
    size, cpus, runs, load_average = open(meta).read().splitlines()[:4]
    data = {name: load(condition, name, int(runs)) for name in names}
    scenes = []
    for n in names:
        for r in data[n]:
            scenes += [b for b in r if "presented_per_s" in r[b] and b not in scenes]
    title = "the machine as it is" if condition == "quiet" else f"beside stress-ng --cpu {cpus}"
    print(f"\n## {title}: {size} full screen, Xvfb, llvmpipe; mean of {runs} runs (range); "
          f"load average before: {load_average}\n")
    print("| scene |" + "".join(f" {n} presented/s | {n} drawn/s | {n} CPU cores | {n} main thread |"
                                for n in names))
    print("|---|" + "---|" * (4 * len(names)))
    counters = ("presented_per_s", "drawn_per_s", "cpu_cores", "main_thread_cores")
    for b in scenes:
        cells = [figure(data[n], b, c) for n in names for c in counters]
        print(f"| {b.removeprefix('BM_')} | " + " | ".join(cells) + " |")
    print("\n| latency |" + "".join(f" {n} |" for n in names))
    print("|---|" + "---|" * len(names))
    for label, bench, counter in (("start to title picture, s", "BM_StartToTitlePicture", "title_s"),
                                  ("Escape to pause menu shown, median ms", "BM_EscapeToPauseMenu", "median_ms"),
                                  ("Escape to pause menu shown, slowest ms", "BM_EscapeToPauseMenu", "max_ms")):
        print(f"| {label} | " + " | ".join(figure(data[n], bench, counter) for n in names) + " |")
    faults = sorted({f"{n}: {r[b].get('error_message', '')}"
                     for n in names for r in data[n] for b in r if r[b].get("error_occurred")})
    faults += [f"{n} run {i + 1}: no results" for n in names for i, r in enumerate(data[n]) if not r]
    for line in faults:
        print(f"- {line}")
PY
}

[ -n "$report_only" ] || measure "$@"
report
