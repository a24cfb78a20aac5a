#!/usr/bin/env bash
# Prints, for each ctest log given, the tests that failed and the last lines of each one's own
# output, so that the end of a long run says what went wrong without scrolling back.
# usage: failure-digest.sh <ctest log>...
set -uo pipefail
lines=${DIGEST_LINES:-60}
for log in "$@"; do
  [[ -s $log ]] || continue
  grep -q -E '^[[:space:]]*[0-9]+ - .*\((Failed|Timeout|SEGFAULT|Subprocess aborted|Child aborted|Exception|Not Run)' "$log" || continue
  echo "== what failed in $(basename "$log" .log):"
  sed -n '/The following tests FAILED:/,$p' "$log" | grep -E '^[[:space:]]*[0-9]+ - '
  # A failed test's output follows its result line, up to the next test's start or result.
  awk -v keep="$lines" '
    function flush() {
      if (name == "") return
      print "---- " name
      from = n > keep ? n - keep + 1 : 1
      for (i = from; i <= n; i++) print buf[i]
      name = ""; n = 0
    }
    /^[[:space:]]*[0-9]+\/[0-9]+ Test +#[0-9]+: / || /^[[:space:]]*Start +[0-9]+: / || /^[0-9]+% tests passed/ {
      flush()
      if ($0 ~ /\*\*\*|Failed|Timeout|Not Run/ && $0 ~ / Test +#/) { name = $0; sub(/^[[:space:]]*/, "", name) }
      next
    }
    name != "" { buf[++n] = $0 }
    END { flush() }
  ' "$log"
done
