#pragma once
// The File menu's Import, Export and Modules dialogs over the loaded modules, and the services
// that running drivers call: the selected frame they work on, where imported text goes, which
// range of a text is exported, and the hyphenation of imported text. Every failure is shown to
// the user before a service answers; drivers only test the answer.

#include <cstdint>

struct FRD;

// The dialogs: import or export drivers that fit the selected frame, or the extension modules.
void xmd_dimport();
void xmd_dexport();
void xmd_dmodule();

// The topmost selected frame of type mask on the current page into *pfrd, its data made its own
// when the user wants; with xflag it must hold data. 0 to go on, 1 to stop.
int16_t xmd_fframe(uint16_t mask, int16_t xflag, FRD* pfrd);
// Where text imported into text frame hfrh goes: *phtxt its text, *poff the offset. A frame that
// holds text asks whether to add, replace, merge at the cursor or replace the block or ruler; what
// is to be replaced stays until xmd_tpaste puts the new text in. fflag 0 keeps the text's leading
// style and ruler. 0 go on, 1 cancelled, -1 failed.
int16_t xmd_timport(int32_t hfrh, int32_t* phtxt, int32_t* poff, int16_t fflag);
// Moves the imported text htmp into hdst (the text of frame hfrh) at insoff, in place of what the
// last xmd_timport chose to replace, and marks the frame's chain; what was to be replaced stays
// when the paste fails. 0 or the text engine's code.
int32_t xmd_tpaste(int32_t hfrh, int32_t hdst, int32_t htmp, int32_t insoff);
// Forgets a replacement that no imported text followed (the driver was cancelled or failed).
void xmd_tforget();
// The text of frame hfrh and the range to export (whole text, block or ruler), with the offsets of
// the style and ruler codes in force at its start. 0 go on, 1 cancelled or failed.
int16_t xmd_texport(int32_t hfrh, int32_t* phtxt, int32_t* pbs, int32_t* pbe, int32_t* psty, int32_t* prul);
// Hyphenates an imported range when the setup asks for it ("AutoHyphImport"); 0, or -1 failed.
int16_t xmd_thyphen(int32_t htxt, int32_t start, int32_t end);
