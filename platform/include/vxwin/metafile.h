#pragma once
// Metafiles: Windows metafiles (HMETAFILE) held as their bits and played record by record onto any
// device context, and enhanced metafiles (HENHMETAFILE) held as their bits and played through
// their conversion into Windows metafiles. Both are GDI objects
// (GetObjectType answers OBJ_METAFILE and OBJ_ENHMETAFILE).

#include "vxwin/types.h"

// Record functions of Windows metafiles.
enum : uint16_t {
    META_SAVEDC = 0x001E,
    META_CREATEPALETTE = 0x00F7,
    META_SETBKMODE = 0x0102,
    META_SETMAPMODE = 0x0103,
    META_SETROP2 = 0x0104,
    META_SETPOLYFILLMODE = 0x0106,
    META_SETSTRETCHBLTMODE = 0x0107,
    META_RESTOREDC = 0x0127,
    META_SELECTCLIPREGION = 0x012C,
    META_SELECTOBJECT = 0x012D,
    META_SETTEXTALIGN = 0x012E,
    META_DIBCREATEPATTERNBRUSH = 0x0142,
    META_DELETEOBJECT = 0x01F0,
    META_CREATEPATTERNBRUSH = 0x01F9,
    META_SETBKCOLOR = 0x0201,
    META_SETTEXTCOLOR = 0x0209,
    META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C,
    META_SETVIEWPORTORG = 0x020D,
    META_SETVIEWPORTEXT = 0x020E,
    META_OFFSETCLIPRGN = 0x0220,
    META_LINETO = 0x0213,
    META_MOVETO = 0x0214,
    META_CREATEPENINDIRECT = 0x02FA,
    META_CREATEFONTINDIRECT = 0x02FB,
    META_CREATEBRUSHINDIRECT = 0x02FC,
    META_POLYGON = 0x0324,
    META_POLYLINE = 0x0325,
    META_EXCLUDECLIPRECT = 0x0415,
    META_INTERSECTCLIPRECT = 0x0416,
    META_ELLIPSE = 0x0418,
    META_RECTANGLE = 0x041B,
    META_SETPIXEL = 0x041F,
    META_TEXTOUT = 0x0521,
    META_POLYPOLYGON = 0x0538,
    META_ROUNDRECT = 0x061C,
    META_PATBLT = 0x061D,
    META_DRAWTEXT = 0x062F,
    META_CREATEREGION = 0x06FF,
    META_ARC = 0x0817,
    META_PIE = 0x081A,
    META_CHORD = 0x0830,
    META_DIBBITBLT = 0x0940,
    META_EXTTEXTOUT = 0x0A32,
    META_DIBSTRETCHBLT = 0x0B41,
    META_STRETCHDIB = 0x0F43,
};

// A metafile on the clipboard (CF_METAFILEPICT): its map mode, its size and the metafile.
struct METAFILEPICT {
    LONG mm;
    LONG xExt;
    LONG yExt;
    HMETAFILE hMF;
};
using LPMETAFILEPICT = METAFILEPICT*;

// A copy of size bytes of a Windows metafile (header first); null when the header is not one of
// a metafile in memory of version 0x100 or 0x300.
HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* data);
// The metafile's bytes into buffer (size bytes); with a null buffer the bytes it needs. 0 when
// the buffer is too small.
UINT GetMetaFileBitsEx(HMETAFILE hmf, UINT size, LPVOID buffer);
BOOL DeleteMetaFile(HMETAFILE hmf);
// Draws the records onto hdc with its state kept; objects the metafile leaves are deleted. A
// record that claims more than the metafile holds ends the playback (FALSE).
BOOL PlayMetaFile(HDC hdc, HMETAFILE hmf);

// A recording DC: the calls made on it become the records of an enhanced metafile, written to
// file when one is named (else kept in memory). ref gives the device (null: the display), frame
// the picture in 1/100 mm (null: what was drawn), desc the description. Nothing is painted.
HDC CreateEnhMetaFileA(HDC ref, LPCSTR file, const RECT* frame, LPCSTR desc);
// Ends the recording: the DC is deleted and the metafile made (null when its file cannot be
// written).
HENHMETAFILE CloseEnhMetaFile(HDC hdc);

// A copy of an enhanced metafile's bytes (its header record first, nBytes long); null when the
// header is not one.
HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data);
UINT GetEnhMetaFileBits(HENHMETAFILE hemf, UINT size, LPBYTE buffer);
BOOL DeleteEnhMetaFile(HENHMETAFILE hemf);
// The enhanced metafile as a Windows metafile: world transforms applied to the points, Beziers
// and paths flattened, text as META_EXTTEXTOUT, pictures as META_STRETCHDIB; it starts with a
// window of the picture's bounds. With a null buffer the bytes it needs; 0 when the buffer is too
// small. The map mode and reference DC are taken as given and not used.
UINT GetWinMetaFileBits(HENHMETAFILE hemf, UINT size, LPBYTE buffer, INT map_mode, HDC ref);
// A Windows metafile (size bytes) as an enhanced metafile whose frame is mfp's extent in 1/100 mm
// (MM_ANISOTROPIC and MM_ISOTROPIC pictures; otherwise the metafile's window at 96 dpi), its window
// mapped onto it. Map modes and viewports of the metafile are left out. Null for a header that is
// not one of a metafile.
HENHMETAFILE SetWinMetaFileBits(UINT size, const BYTE* data, HDC ref, const METAFILEPICT* mfp);
// Plays the conversion with the picture's bounds mapped onto rect; the DC's state is kept.
BOOL PlayEnhMetaFile(HDC hdc, HENHMETAFILE hemf, const RECT* rect);
