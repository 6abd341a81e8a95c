#!/usr/bin/env python3
"""Writes the kernel's mouse-form cursors, 32 x 32 monochrome .cur files, from the pictures below.
Only the standard library is used.

    python3 make_cursors.py [folder]

In a picture '.' is transparent, '#' black, 'o' white and '~' inverts the screen. 'H' marks the
hot spot and is drawn black.
"""
import os
import struct
import sys

SIZE = 32

CURSORS = {
    # Select mode: the arrow with a small frame beside it.
    "select": """
H
##
#o#
#oo#
#ooo#
#oooo#
#ooooo#
#oooooo#
#ooooooo#
#oooooooo#
#ooooo#####
#oo#oo#
#o# #oo#
##  #oo#
#    #oo#
     #oo#   ########
      ##    #oooooo#
            #o####o#
            #o#  #o#
            #o####o#
            #oooooo#
            ########
""",
    # Drawing, resizing, band selection and ruler mode: a thin cross-hair with an open centre.
    "cross": """
               #
               #
               #
               #
               #
               #
               #
               #
               #
               #
               #
               #
               #

###########    H    ###########

               #
               #
               #
               #
               #
               #
               #
               #
               #
               #
               #
               #
               #
""",
    # Moving: four arrows.
    "move": """
               #
              #o#
             #ooo#
            #ooooo#
           ####o####
              #o#
              #o#
    #         #o#         #
   ##         #o#         ##
  #o#         #o#         #o#
 #oo###########o###########oo#
#oooooooooooooooHoooooooooooooo#
 #oo###########o###########oo#
  #o#         #o#         #o#
   ##         #o#         ##
    #         #o#         #
              #o#
              #o#
           ####o####
            #ooooo#
             #ooo#
              #o#
               #
""",
    # Busy while a page is printed: the hourglass beside a page.
    "busyprint": """
H############
#ooooooooooo#
 #ooooooooo#
 #ooooooooo#     #######
  #ooooooo#      #ooooo##
   #ooooo#       #ooooo#o#
    #ooo#        #ooooo####
     #o#         #oooooooo#
     #o#         #o####oo#
    #o#o#        #oooooooo#
   #ooooo#       #o######o#
  #ooooooo#      #oooooooo#
 #ooooooooo#     #o######o#
 #ooooooooo#     #oooooooo#
#ooooooooooo#    ##########
#############
""",
    # Busy while text is set: the hourglass beside lines of text.
    "busytext": """
H############
#ooooooooooo#
 #ooooooooo#
 #ooooooooo#     ##########
  #ooooooo#
   #ooooo#       #######
    #ooo#
     #o#         #########
     #o#
    #o#o#        ######
   #ooooo#
  #ooooooo#      ########
 #ooooooooo#
 #ooooooooo#     ####
#ooooooooooo#
#############
""",
    # The special form: a cross-hair in a ring.
    "special": """
               #
               #
          #####o#####
        ##     #     ##
       #       #       #
      #        #        #
     #         #         #
     #         #         #
    #          #          #
    #          #          #
    #          #          #
###############H###############
    #          #          #
    #          #          #
    #          #          #
     #         #         #
     #         #         #
      #        #        #
       #       #       #
        ##     #     ##
          #####o#####
               #
               #
""",
    # The magnifier.
    "magnifier": """
     #####
   ##ooooo##
  #ooooooooo#
 #ooooooooooo#
 #ooooooooooo#
#ooooooooooooo#
#ooooooHoooooo#
#ooooooooooooo#
#ooooooooooooo#
 #ooooooooooo#
 #ooooooooooo#
  #ooooooooo###
   ##ooooo##ooo#
     ######ooooo#
           #ooooo#
            #ooooo#
             #ooooo#
              #ooo#
               ###
""",
    # Busy while a screen or filter is computed: the hourglass beside a dot raster.
    "busyraster": """
H############
#ooooooooooo#
 #ooooooooo#
 #ooooooooo#     # # # # #
  #ooooooo#
   #ooooo#       # # # # #
    #ooo#
     #o#         # # # # #
     #o#
    #o#o#        # # # # #
   #ooooo#
  #ooooooo#      # # # # #
 #ooooooooo#
 #ooooooooo#
#ooooooooooo#
#############
""",
}


def rows_of(picture):
    lines = picture.split("\n")[1:-1]
    if len(lines) > SIZE or any(len(l) > SIZE for l in lines):
        raise ValueError("picture larger than 32 x 32")
    return [l.ljust(SIZE, ".").replace(" ", ".") for l in lines] + ["." * SIZE] * (SIZE - len(lines))


def cursor(picture):
    rows = rows_of(picture)
    hot = [(x, y) for y, r in enumerate(rows) for x, c in enumerate(r) if c == "H"]
    if len(hot) != 1:
        raise ValueError("a picture needs one hot spot")
    xor, andm = bytearray(), bytearray()
    for r in reversed(rows):  # bottom-up, as bitmaps are stored
        xbits = abits = 0
        for c in r:
            xbits = xbits << 1 | (c in "o~")
            abits = abits << 1 | (c in ".~")
        xor += struct.pack(">I", xbits)
        andm += struct.pack(">I", abits)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 1, 0, len(xor) + len(andm), 0, 0, 2, 0)
    palette = bytes([0, 0, 0, 0, 255, 255, 255, 0])
    image = header + palette + bytes(xor) + bytes(andm)
    directory = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 2, 0, hot[0][0], hot[0][1], len(image), 6 + 16)
    return directory + entry + image


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for name, picture in CURSORS.items():
        with open(os.path.join(folder, "cursor_%s.cur" % name), "wb") as f:
            f.write(cursor(picture))


if __name__ == "__main__":
    main()
