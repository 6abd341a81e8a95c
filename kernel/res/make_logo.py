#!/usr/bin/env python3
# Draws the logo box's picture (nrvlogo.bmp): a raised grey plate with the product's emblem and
# name in a 5 x 7 pixel face. Run from this folder to write the file anew.
import struct

W, H = 100, 36
GREY, WHITE, SHADOW, BLUE, BLACK = (192, 192, 192), (255, 255, 255), (128, 128, 128), (0, 0, 128), (0, 0, 0)
px = [[GREY] * W for _ in range(H)]


def put(x, y, c):
    if 0 <= x < W and 0 <= y < H:
        px[y][x] = c


for x in range(W):
    put(x, 0, WHITE)
    put(x, H - 1, SHADOW)
for y in range(H):
    put(0, y, WHITE)
    put(W - 1, y, SHADOW)

# The emblem: a blue square with a white V.
for y in range(6, 30):
    for x in range(6, 30):
        put(x, y, BLUE)
for i in range(18):
    for t in range(3):
        put(9 + i // 2 + t, 9 + i, WHITE)
        put(26 - i // 2 - t, 9 + i, WHITE)

FACE = {
    'V': ["10001", "10001", "10001", "10001", "01010", "01010", "00100"],
    'E': ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    'L': ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    'M': ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    'O': ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    'R': ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    'A': ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
}
x0 = 36
for ch in "VELMORA":
    for r, row in enumerate(FACE[ch]):
        for c, bit in enumerate(row):
            if bit == '1':
                put(x0 + c, 15 + r, BLACK)
    x0 += 8

stride = (W * 3 + 3) & ~3
data = b''.join(bytes(v for p in px[y] for v in (p[2], p[1], p[0])).ljust(stride, b'\0') for y in reversed(range(H)))
header = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
info = struct.pack('<IiiHHIIiiII', 40, W, H, 1, 24, 0, len(data), 2835, 2835, 0, 0)
with open('nrvlogo.bmp', 'wb') as f:
    f.write(header + info + data)
