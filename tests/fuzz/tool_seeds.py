#!/usr/bin/env python3
"""Writes the seeds of the fuzz targets that other programs make: pictures written by ImageMagick
and libtiff's tools, texts written by pandoc and printf, for File > Import behind its targets'
input head (the driver's number, a count of answer bytes, the answers), and RTF files of pandoc
and LibreOffice (the RTF reader's test file) for the RTF reader behind its settings byte. The
files are committed in the corpora; run again only to make them anew:  tests/fuzz/tool_seeds.py
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PICTURES = os.path.join(HERE, "corpus", "picture_import")
TEXTS = os.path.join(HERE, "corpus", "text_import")
RTFS = os.path.join(HERE, "corpus", "rtf")
LIBREOFFICE_RTF = os.path.join(HERE, "..", "..", "import", "text", "rtf", "tests", "data", "fair_libreoffice.rtf")
RTF_DEFAULT = b"\x0e"  # the RTF reader's default settings
TIFF, BMP, TGA, ESM, PSD, PCD = range(6)
RTF, WRITE, ASCII = 0, 1, 2


def head(driver, answers=b""):
    return bytes([driver, len(answers)]) + answers


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def ppm(path, w, h):
    """Bands, a diagonal and a few colours, odd-sized so that rows need padding."""
    px = bytearray()
    for y in range(h):
        for x in range(w):
            if x * h // w == y:
                px += bytes([0, 0, 0])
            else:
                k = (x // 3 + y * 5) % 6
                px += bytes([k * 51, (k * 97) % 256, 255 - k * 40])
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h) + px)


def put(folder, name, data):
    with open(os.path.join(folder, "tool_" + name), "wb") as f:
        f.write(data)


def pictures(tmp):
    src = os.path.join(tmp, "src.ppm")
    ppm(src, 23, 13)
    # ImageMagick's files of every kind the drivers read.
    made = [
        (BMP, "bmp24.bmp", ["-type", "TrueColor"], "BMP3:"),
        (BMP, "bmp8.bmp", ["-type", "Palette"], "BMP3:"),
        (BMP, "bmp8_rle.bmp", ["-type", "Palette", "-compress", "RLE"], "BMP3:"),
        (BMP, "bmp4.bmp", ["-colors", "16", "-type", "Palette"], "BMP3:"),
        (BMP, "bmp1.bmp", ["-monochrome"], "BMP3:"),
        (BMP, "bmp32.bmp", ["-type", "TrueColorAlpha"], "BMP:"),
        (TGA, "tga24.tga", ["-compress", "None"], "TGA:"),
        (TGA, "tga24_rle.tga", ["-compress", "RLE"], "TGA:"),
        (TGA, "tga8.tga", ["-type", "Palette", "-compress", "None"], "TGA:"),
        (TGA, "tga8_rle.tga", ["-type", "Palette", "-compress", "RLE"], "TGA:"),
        (TGA, "tga32.tga", ["-type", "TrueColorAlpha"], "TGA:"),
        (PSD, "psd_rgb.psd", ["-compress", "None"], "PSD:"),
        (PSD, "psd_rgb_rle.psd", ["-compress", "RLE"], "PSD:"),
        (PSD, "psd_grey.psd", ["-colorspace", "Gray"], "PSD:"),
        (PSD, "psd_cmyk.psd", ["-colorspace", "CMYK"], "PSD:"),
        (TIFF, "tif_rgb.tif", ["-compress", "None"], "TIFF:"),
        (TIFF, "tif_grey_packbits.tif", ["-colorspace", "Gray", "-compress", "RLE"], "TIFF:"),
        (TIFF, "tif_palette_lzw.tif", ["-type", "Palette", "-compress", "LZW"], "TIFF:"),
        (TIFF, "tif_cmyk_lzw.tif", ["-colorspace", "CMYK", "-compress", "LZW"], "TIFF:"),
    ]
    for driver, name, opts, prefix in made:
        out = os.path.join(tmp, name)
        run("convert", src, *opts, prefix + out)
        put(PICTURES, name, head(driver) + open(out, "rb").read())
    # libtiff's own: byte orders, strips, predictor, bilevel.
    base = os.path.join(tmp, "base.tif")
    run("convert", src, "-compress", "None", "TIFF:" + base)
    for name, opts in [("tiffcp_lzw_pred_big.tif", ["-B", "-c", "lzw:2", "-r", "4"]),
                       ("tiffcp_packbits_strips.tif", ["-L", "-c", "packbits", "-r", "3"]),
                       ("tiffcp_planar.tif", ["-p", "separate", "-r", "5"])]:
        out = os.path.join(tmp, name)
        run("tiffcp", *opts, base, out)
        put(PICTURES, name, head(TIFF) + open(out, "rb").read())
    bw = os.path.join(tmp, "bw.tif")
    run("convert", src, "-monochrome", "-compress", "None", "TIFF:" + bw)
    out = os.path.join(tmp, "tiffcp_bilevel_lzw.tif")
    run("tiffcp", "-c", "lzw", "-r", "2", bw, out)
    put(PICTURES, "tiffcp_bilevel_lzw.tif", head(TIFF) + open(out, "rb").read())
    # A Photo CD Image Pac of ImageMagick's, cut after its smallest image; both colour answers.
    big = os.path.join(tmp, "big.ppm")
    ppm(big, 768, 512)
    pcd = os.path.join(tmp, "pac.pcd")
    run("convert", big, "PCD:" + pcd)
    pac = open(pcd, "rb").read()[: 4 * 2048 + 192 * 128 * 3 // 2]
    put(PICTURES, "pac_base16.pcd", head(PCD, bytes([0x40])) + pac)


def texts(tmp):
    md = os.path.join(tmp, "text.md")
    with open(md, "w", encoding="utf-8") as f:
        f.write("# Autumn fair\n\nThe **autumn fair** opens on *Saturday*: caf\u00e9, na\u00efve, "
                "Z\u00f6e and M\u00fcller, \u20ac5 \u2014 \u201cquoted\u201d.\n\n"
                "- first\n- second\n\nPrices:\tAdults\t5\n")
    out = os.path.join(tmp, "text.rtf")
    run("pandoc", "-s", md, "-o", out)
    rtf = open(out, "rb").read()
    put(TEXTS, "pandoc.rtf", head(RTF) + rtf)
    put(TEXTS, "pandoc_replace.rtf", head(RTF, bytes([0x41, 0x00])) + rtf)
    out = os.path.join(tmp, "text.txt")
    run("pandoc", md, "-t", "plain", "-o", out)
    put(TEXTS, "pandoc.txt", head(ASCII) + open(out, "rb").read())
    # Old Macintosh text: lines ended by CR alone.
    out = os.path.join(tmp, "mac.txt")
    run("sh", "-c", "printf 'Autumn fair\\r\\rThe fair opens on Saturday.\\rPrices:\\tAdults\\t5\\r' > '%s'" % out)
    put(TEXTS, "printf_cr.txt", head(ASCII) + open(out, "rb").read())
    # Headings whose emphasised words pandoc writes in groups inside the heading's; LibreOffice's
    # runs in groups inside paragraphs formatted outside them.
    with open(md, "w", encoding="utf-8") as f:
        f.write("# Autumn *fair*\n\nThe fair opens on **Saturday**.\n\n## Prices `now`\n")
    out = os.path.join(tmp, "headings.rtf")
    run("pandoc", "-s", md, "-o", out)
    rtf = open(out, "rb").read()
    put(RTFS, "pandoc_headings.rtf", RTF_DEFAULT + rtf)
    put(TEXTS, "pandoc_headings.rtf", head(RTF) + rtf)
    lo = open(LIBREOFFICE_RTF, "rb").read()
    put(RTFS, "libreoffice.rtf", RTF_DEFAULT + lo)
    put(TEXTS, "libreoffice.rtf", head(RTF) + lo)


def main():
    for d in (PICTURES, TEXTS, RTFS):
        os.makedirs(d, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        pictures(tmp)
        texts(tmp)
    return 0


if __name__ == "__main__":
    sys.exit(main())
