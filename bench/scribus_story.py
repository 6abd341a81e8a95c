# Lays out the story of bench_format in an outside program for comparison: 100 A4 pages, each
# with a text frame of 170 x 257 mm, the frames chained, the paragraphs in Liberation Serif 10 pt,
# justified, then exports the document to PDF. Run headless by bench/format_reference.sh:
#   xvfb-run -a scribus -g -ns -py bench/scribus_story.py STORY.txt OUT.pdf
import sys
import time

import scribus

FRAMES = 100
text_path, pdf_path = sys.argv[1], sys.argv[2]
with open(text_path, encoding="utf-8") as f:
    paragraphs = f.read().splitlines()

start = time.perf_counter()
scribus.newDocument((210, 297), (20, 20, 20, 20), scribus.PORTRAIT, 1, scribus.UNIT_MILLIMETERS,
                    scribus.PAGE_1, 0, FRAMES)
frames = []
for page in range(1, FRAMES + 1):
    scribus.gotoPage(page)
    frames.append(scribus.createText(20, 20, 170, 257))
for a, b in zip(frames, frames[1:]):
    scribus.linkTextFrames(a, b)
first = frames[0]
scribus.setText("\r".join(paragraphs), first)
scribus.setFont("Liberation Serif Regular", first)
scribus.setFontSize(10, first)
scribus.setTextAlignment(scribus.ALIGN_BLOCK, first)
if hasattr(scribus, "setLineSpacingMode"):
    scribus.setLineSpacingMode(1, first)  # from the font's own height, as ours
scribus.layoutTextChain(first)
laid = time.perf_counter()
lines = sum(scribus.getTextLines(f) for f in frames)
used = sum(1 for f in frames if scribus.getTextLines(f) > 0)

pdf = scribus.PDFfile()
pdf.file = pdf_path
pdf.save()
done = time.perf_counter()
print("scribus: %d lines in %d of %d frames; layout %.0f ms, PDF export %.0f ms"
      % (lines, used, FRAMES, (laid - start) * 1000, (done - laid) * 1000), flush=True)
