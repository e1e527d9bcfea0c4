#!/usr/bin/env bash
# Where a cold build spends its time, read from ninja's .ninja_log.
#
#   scripts/build-profile.sh run [OUT]     cold-builds the tree as the test command does
#                                          (OUT/build, then OUT/build-asan; default OUT is
#                                          /tmp/quillary-profile, emptied first) without the
#                                          compiler cache, then reports
#   scripts/build-profile.sh report BUILD [ASAN-BUILD]
#                                          reports on builds already made
#
# The report gives each build's step time (the sum of its steps' durations: its CPU time
# when no more steps run than there are cores) and wall time, the step time, wall span and
# steps of each target, the ten slowest translation units, the link times, the
# precompiled headers, and the sanitizer build's share of the whole. Where a build ran
# under GNU time -v (`run` does, when /usr/bin/time is installed), its user + system CPU
# time is given too. Pin the cores as CI would: CCACHE_DISABLE=1 taskset -c 0,1
# scripts/build-profile.sh run; JOBS sets ninja's jobs (default: the cores this process
# may use).
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
}

# report_build <build-dir> <title>: the tables of one build; its step time goes to
# $tmp/total.
report_build() {
  local dir=$1 title=$2
  local log=$dir/.ninja_log
  [[ -f $log ]] || { echo "build-profile: no $log" >&2; exit 1; }
  echo "== $title: $dir"
  if [[ -f $dir/build-time.txt ]]; then
    awk -F': ' '/User time/ {u=$2} /System time/ {s=$2} /Elapsed/ {w=$2}
      END {if (u != "") printf "CPU time (GNU time): user %.0f s + system %.0f s = %.0f s (%.1f min); wall %s\n", u, s, u + s, (u + s) / 60, w}' \
      "$dir/build-time.txt"
  fi
  # .ninja_log v5: start end mtime output hash (ms). The last line of an output wins; a
  # command with several outputs is one step.
  awk -v top=25 '
    NR == 1 { next }
    { start[$4] = $1; end_[$4] = $2; hash[$4] = $5 }
    END {
      for (out in start) {
        key = start[out] " " end_[out] " " hash[out]
        if (key in seen) continue
        seen[key] = 1
        d = (end_[out] - start[out]) / 1000.0
        if (start[out] < first || n == 0) first = start[out]
        if (end_[out] > last) last = end_[out]
        n++
        total += d
        target = ""; kind = "other"
        if (match(out, /CMakeFiles\/[^\/]+\.dir\//)) {
          target = substr(out, RSTART + 11, RLENGTH - 16)
          if (out ~ /\.gch$/) kind = "pch"
          else if (out ~ /\/Unity\//) kind = "unity"
          else if (out ~ /\.o$/) kind = "compile"
        } else if (out ~ /^(bin|lib)\//) {
          kind = "link"
          target = out
          sub(/.*\//, "", target)
          sub(/^lib/, "", target)
          sub(/\.(so|a)(\..*)?$/, "", target)
          if (out ~ /^bin\/bench\//) target = "bench_" target
        } else {
          target = "(other)"
        }
        step[target] += d
        steps[target]++
        if (!(target in tfirst) || start[out] < tfirst[target]) tfirst[target] = start[out]
        if (end_[out] > tlast[target]) tlast[target] = end_[out]
        bykind[kind] += d
        nkind[kind]++
        if (kind == "compile" || kind == "unity") printf "TU %.1f %s\n", d, out
        if (kind == "link") printf "LINK %.1f %s\n", d, out
        if (kind == "pch") printf "PCH %.1f %s\n", d, out
      }
      for (t in step)
        printf "TARGET %.1f %.1f %d %s\n", step[t], (tlast[t] - tfirst[t]) / 1000.0, steps[t], t
      for (k in bykind) printf "KIND %.1f %d %s\n", bykind[k], nkind[k], k
      printf "TOTAL %.1f %.1f %d\n", total, (last - first) / 1000.0, n
    }' "$log" >"$tmp/steps"
  read -r _ total wall n < <(grep '^TOTAL' "$tmp/steps")
  awk -v n="$n" -v t="$total" -v w="$wall" 'BEGIN {
    printf "steps %d, step time %.0f s (%.1f min), wall %.0f s (%.1f min)\n", n, t, t / 60, w, w / 60 }'
  echo "-- by kind of step (step time s, steps)"
  grep '^KIND' "$tmp/steps" | sort -k2,2nr |
    awk -v t="$total" '{printf "  %-8s %8.1f %5d  %4.1f%%\n", $4, $2, $3, 100 * $2 / t}'
  echo "-- targets (step time s, wall span s, steps), slowest first"
  grep '^TARGET' "$tmp/steps" | sort -k2,2nr | head -40 |
    awk -v t="$total" '{printf "  %-40s %8.1f %8.1f %5d  %4.1f%%\n", $5, $2, $3, $4, 100 * $2 / t}'
  echo "-- the ten slowest translation units (s)"
  grep '^TU' "$tmp/steps" | sort -k2,2nr | head -10 | awk '{printf "  %7.1f %s\n", $2, $3}'
  echo "-- links (s): $(grep -c '^LINK' "$tmp/steps" || true) links, $(grep '^LINK' "$tmp/steps" |
    awk '{s += $2} END {printf "%.1f", s}') s in all; the slowest:"
  grep '^LINK' "$tmp/steps" | sort -k2,2nr | head -10 | awk '{printf "  %7.1f %s\n", $2, $3}'
  if grep -q '^PCH' "$tmp/steps"; then
    echo "-- precompiled headers (s)"
    grep '^PCH' "$tmp/steps" | sort -k2,2nr | awk '{printf "  %7.1f %s\n", $2, $3}'
  fi
  echo "$total" >"$tmp/total"
}

report() {
  local build=$1 asan=${2:-}
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  local main_total asan_total
  report_build "$build" "build"
  main_total=$(cat "$tmp/total")
  if [[ -n $asan ]]; then
    echo
    report_build "$asan" "sanitizer build"
    asan_total=$(cat "$tmp/total")
    echo
    awk -v m="$main_total" -v a="$asan_total" 'BEGIN {
      printf "== sanitizer build: %.0f s of %.0f s step time in all (%.0f%%)\n", a, m + a, 100 * a / (m + a) }'
  fi
}

# timed <file> <command...>: runs the command under GNU time -v where it is installed.
timed() {
  local file=$1
  shift
  if [[ -x /usr/bin/time ]]; then
    /usr/bin/time -v -o "$file" "$@"
  else
    "$@"
  fi
}

run() {
  local out=${1:-/tmp/quillary-profile}
  local jobs=${JOBS:-$(nproc)}
  local src=$PWD
  rm -rf "$out"
  mkdir -p "$out"
  export CCACHE_DISABLE=1
  echo "build-profile: cold builds in $out with $jobs jobs" >&2
  # As scripts/setup.sh configures and builds the test command's tree.
  cmake -S "$src" -B "$out/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUILLARY_DEBUG_INFO=OFF >"$out/build-configure.log"
  timed "$out/build/build-time.txt" ninja -C "$out/build" -j "$jobs" >"$out/build.log"
  # As scripts/run-tests.sh configures and builds the sanitized readers.
  cmake -S "$src" -B "$out/build-asan" -G Ninja "${asan_args[@]}" >"$out/build-asan-configure.log"
  timed "$out/build-asan/build-time.txt" ninja -C "$out/build-asan" -j "$jobs" \
    quillary_sanitized >"$out/build-asan.log"
  report "$out/build" "$out/build-asan"
}

# The sanitizer build's configuration, shared with scripts/run-tests.sh.
# shellcheck source=scripts/asan-config.sh
source scripts/asan-config.sh

case ${1:-} in
  run) shift; run "$@" ;;
  report) shift; (($# >= 1)) || usage; report "$@" ;;
  *) usage ;;
esac
