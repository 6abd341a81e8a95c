#!/usr/bin/env python3
"""Writes translate.inc, the code-page tables of the text drivers, from Python's codecs (the
published mappings) and the Atari ST set written out below. Characters without a counterpart get
the nearest look-alike from the substitutes here, else their base letter, else a blank."""
import sys
import unicodedata

ATARI = ("ÇüéâäàåçêëèïîìÄÅ" "ÉæÆôöòûùÿÖÜ¢£¥ßƒ" "áíóúñÑªº¿⌐¬½¼¡«»" "ãõØøœŒÀÃÕ¨´†¶©®™"
         "ĳĲאבגדהוזחטיכלמנ" "סעפצקרשתןךםףץ§∧∞" "αßΓπΣσµτΦΘΩδ∮ϕ∈∩" "≡±≥≤⌠⌡÷≈°∙·√ⁿ²³¯")
assert len(ATARI) == 128

# Into Windows ANSI: look-alikes for characters ANSI lacks.
IN_SUBST = {"│": "|", "≈": "~", "∙": "\u00ad", "⌐": "¬", "≡": "=", "≥": ">", "≤": "<", "√": "v",
            "ⁿ": "n", "Γ": "G", "Σ": "S", "Φ": "F", "Θ": "O", "Ω": "O", "α": "a", "δ": "d",
            "π": "p", "σ": "s", "τ": "t", "φ": "f", "ϕ": "f", "ε": "e", "∞": "8", "∩": "n",
            "∈": "e", "∧": "^", "ĳ": "y", "Ĳ": "Y", "ı": "i", "‗": "_", "⌠": " ", "⌡": " ",
            "∮": " "}
# Out of Windows ANSI: look-alikes in the target set.
OUT_SUBST = {"‚": ",", "„": '"', "“": '"', "”": '"', "‘": "`", "’": "`", "ˆ": "^", "•": "°",
             "‹": "<", "›": ">", "˜": "~", "¦": "|", "¨": '"', "´": "'", "¸": ",", "¯": "-",
             "·": "∙", "×": "x", "¹": "1", "²": "2", "³": "3", "¾": " ", "©": "c", "®": "r",
             "ƒ": "f", "Š": "S", "š": "s", "Ž": "Z", "ž": "z", "Ÿ": "Y", "Œ": "O", "œ": "o",
             "\u00ad": "-", "\u00a0": " "}

def ansi_char(b):
    try:
        return bytes([b]).decode("cp1252")
    except UnicodeDecodeError:
        return None

ANSI = {ansi_char(b): b for b in range(128, 256) if ansi_char(b) is not None}

def base_letter(ch):
    d = unicodedata.normalize("NFD", ch)
    accented = len(d) > 1 and all(unicodedata.combining(x) for x in d[1:])
    return d[0] if accented and ord(d[0]) < 128 and d[0].isalpha() else None

def to_ansi(ch):
    if ch in ANSI:
        return ANSI[ch]
    for cand in (IN_SUBST.get(ch), base_letter(ch)):
        if cand is not None:
            if cand in ANSI:
                return ANSI[cand]
            if len(cand) == 1 and ord(cand) < 128:
                return ord(cand)
    return 32

def from_ansi(ch, cmap):
    if ch in cmap:
        return cmap[ch]
    for cand in (OUT_SUBST.get(ch), base_letter(ch)):
        if cand is not None:
            if cand in cmap:
                return cmap[cand]
            if len(cand) == 1 and ord(cand) < 128:
                return ord(cand)
    return 32

def chars(name):
    if name == "atari":
        return list(ATARI)
    return list(bytes(range(128, 256)).decode(name))

def main():
    sets = ["cp437", "cp850", "cp860", "cp863", "cp865", "atari", "mac_roman"]
    tables = [list(range(128, 256))]
    for s in sets:
        tables.append([to_ansi(c) for c in chars(s)])
    tables.append(list(range(128, 256)))
    for s in sets[:6]:
        cmap = {}
        for i, c in enumerate(chars(s)):
            cmap.setdefault(c, 128 + i)
        row = []
        for b in range(128, 256):
            c = ansi_char(b)
            row.append(32 if c is None else from_ansi(c, cmap))
        tables.append(row)
    tables.append([32] * 128)  # 15: read by no driver
    out = ["// Made by gentables.py: do not edit.\n"]
    names = ["identity", "437", "850", "860", "863", "865", "Atari ST", "Macintosh",
             "identity", "to 437", "to 850", "to 860", "to 863", "to 865", "to Atari ST", "unused"]
    for n, t in zip(names, tables):
        out.append("    // %s\n    {" % n)
        for i in range(0, 128, 16):
            out.append(("" if i == 0 else "     ") + ", ".join("%d" % v for v in t[i:i + 16]) +
                       ("}," if i == 112 else ",\n"))
        out.append("\n")
    sys.stdout.write("".join(out))

main()
