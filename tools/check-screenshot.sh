#!/usr/bin/env bash
# Fails unless FILE is a PNG of a drawn window: of a window's size and with the many colours of
# text, icons and skin images, not a blank or single-coloured grab.
set -euo pipefail
file=${1:?usage: check-screenshot.sh FILE}
[ -s "$file" ] || { echo "no picture at $file" >&2; exit 1; }
read -r format width height colours < <(identify -format '%m %w %h %k\n' "$file" 2>/dev/null | head -n 1) ||
  { echo "$file is not a picture" >&2; exit 1; }
echo "== screenshot: $format ${width}x${height}, $colours colours"
if [ "$format" != PNG ] || [ "$width" -lt 400 ] || [ "$height" -lt 300 ] || [ "$colours" -lt 64 ]; then
  echo "$file is not a picture of the window" >&2
  exit 1
fi
