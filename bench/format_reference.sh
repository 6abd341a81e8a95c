#!/usr/bin/env bash
# The story of bench_format (100 chained frames set, then drawn at 72 dpi into memory rasters)
# beside an outside reference in the same run: Scribus laying out the same paragraphs in 100
# chained frames and exporting them to PDF (headless, bench/scribus_story.py), and pdftoppm
# rasterising that PDF at 72 dpi. The reference is left out where Scribus, xvfb-run or pdftoppm
# is not installed (apt-get install scribus xvfb xauth poppler-utils).
set -euo pipefail
cd "$(dirname "$0")/.."

bin=build/bench/bench/bench_format
cmake --preset bench >/dev/null
cmake --build --preset bench --target bench_format
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

echo "== ours: bench_format, the story"
VX_STORY_TEXT="$tmp/story.txt" "$bin" --benchmark_filter='ChainWhole|DrawStory72|DrawPage72|RedrawPage72'

if ! command -v scribus >/dev/null || ! command -v xvfb-run >/dev/null || ! command -v pdftoppm >/dev/null; then
  echo "== reference skipped: scribus, xvfb-run or pdftoppm is not installed"
  exit 0
fi
ms() { echo $(( ($(date +%s%N) - $1) / 1000000 )); }
echo "== reference: Scribus, the same paragraphs in 100 chained frames, to PDF"
t=$(date +%s%N)
xvfb-run -a scribus -g -ns -py bench/scribus_story.py "$tmp/story.txt" "$tmp/story.pdf" 2>/dev/null |
  grep '^scribus:'
echo "scribus in all (start-up included): $(ms "$t") ms"
[ -s "$tmp/story.pdf" ] || { echo "Scribus wrote no PDF" >&2; exit 1; }
t=$(date +%s%N)
pdftoppm -r 72 "$tmp/story.pdf" "$tmp/page"
echo "pdftoppm -r 72, $(ls "$tmp"/page* | wc -l) pages: $(ms "$t") ms"
