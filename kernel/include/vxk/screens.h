#pragma once
// How plates meet the screening module's screens, shared by the kernel's PostScript screens and
// the screening and separation modules.

#include <cstdint>

// The process plate a process-colour plane names, by its colour bytes read big-endian (either the
// ink or the light form): 0 cyan, 1 yellow, 2 magenta, 3 black (cyan in three-colour mode 2), -1
// for any other name.
inline int32_t process_plate(uint32_t name, uint32_t mode)
{
    switch (name) {
    case 0x00FF0000:
    case 0xFF00FFFF: return 0;
    case 0x0000FF00:
    case 0xFFFF00FF: return 1;
    case 0x000000FF:
    case 0xFFFFFF00: return 2;
    case 0x00FFFFFF: return mode == 2 ? 0 : 3;
    default: return -1;
    }
}

// Which screen of a screening configuration (Black, Cyan, Yellow, Magenta, Spot Colors, then any
// added) a plate takes: plate is the raster's plate in `mode` (a document plane already turned
// into its process plate, 5 or more for a spot plate, negative for a composite, which black's
// screen serves). The screening module's tiles and PostScript screens both follow this order.
inline uint32_t fge_screen(int32_t mode, int32_t plate, uint32_t screens)
{
    if (mode == 0 && (plate == 1 || plate == 2))
        plate = 3 - plate;  // green and blue plates are magenta's and yellow's
    if (plate < 0)
        plate = 3;
    if (plate < 5)
        plate = (plate + 1) % 4;
    return screens && uint32_t(plate) >= screens ? screens - 1 : uint32_t(plate);
}
