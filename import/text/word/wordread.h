#pragma once
// The Word for Windows 2.0 reader: the file header, the font-name table and the character and
// paragraph property pages walked in step with the text, as styles and rulers.

#include <cstddef>
#include <cstdint>

#include "textdrv.h"

// The driver's alerts (its dialogs 32000 + n).
constexpr int WORD_ACOMPLEX = 0;
constexpr int WORD_APICTURES = 1;
constexpr int WORD_ACRYPT = 2;
constexpr int WORD_ABAD = 3;
constexpr int WORD_ANOFORMAT = 4;
constexpr int WORD_ANOTWORD = 5;

constexpr uint16_t WORD_IDENT = 0xA5DB;
constexpr uint16_t WORD_COMPLEX = 0x0004, WORD_PICTURES = 0x0008, WORD_ENCRYPTED = 0x0100;
constexpr size_t WORD_PAGE = 512;
constexpr size_t WORD_FONTS = 2048;  // font numbers held
constexpr size_t WORD_FONTNAME = 64;

#pragma pack(push, 1)
// The file header (little-endian; the reader uses only some fields).
struct FIB {
    uint16_t wIdent, nFib, nProduct, lid, pnNext, fInfo, nFibBack;
    uint32_t lKey;
    uint16_t rgwSpare0[3];
    uint32_t fcMin, fcMac, cbMac;
    uint32_t fcSpare0, fcSpare1, fcSpare2, fcSpare3;
    uint32_t ccpText, ccpFnt, ccpHdd, ccpMcr, ccpAtn, ccpSpare0, ccpSpare1, ccpSpare2, ccpSpare3;
    struct {
        uint32_t fc;
        uint16_t cb;
    } StshfOrig, Stshf, PlcffndRef, PlcffndTxt, PlcfandRef, PlcfandTxt, Plcfend, Plcfpgd, Plcfphe, Sttbfglsy, Plcfglsy,
        Plcfhdd, PlcfbteChpx, PlcfbtePapx, Plcfsea, Sttbffn, PlcffldMom, PlcffldHdr, PlcffldFnt, PlcffldAtn, PlcffldMcr,
        Sttbfbkmk, Plcfbkf, Plcfbkl, Cmds, Plcmcr, Sttbfmcr, PrDrvr, PrEnvPort, PrEnvLand, Wss, Dop, SttbfAssoc, Clx,
        PlcfpgdFtn, AutosaveSource, Spare5, Spare6;
    int16_t wSpare4;
    uint16_t pnChpFirst, pnPapFirst, cpnBteChp, cpnBtePap;
};
#pragma pack(pop)
static_assert(sizeof(FIB) == 326);
static_assert(offsetof(FIB, fcMin) == 24 && offsetof(FIB, ccpText) == 52 && offsetof(FIB, Sttbffn) == 178);
static_assert(offsetof(FIB, pnChpFirst) == 318);

// The header's checks: 0, or TD_FAILED after the driver's alert (the pictures alert lets it pass).
int32_t word_head(const FileBytes& in);
// Reads the text into out. 0, TD_CANCEL (a font question cancelled) or TD_FAILED (reported).
int32_t word_import(const FileBytes& in, TextSink& out, Progress* progress);
