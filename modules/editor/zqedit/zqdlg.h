#pragma once
// The dialogs of single control codes, the ruler with its tabs and hyphenation, and the embedded
// editor that edits the text inside a footnote or an index entry.
#include <cstdint>

#include "zqedit.h"

// The kerning dialog's parameter: sNum is the style-list index in force (-1 none) that the
// switch between absolute and relative measures needs.
struct MankernData {
    _VtxBlock* lpBlock;
    int32_t sNum;
};

// The embedded editor's parameter.
struct _LocalEditData {
    const char* lpTitel;  // window title, or null
    _VtxBlock* lpBlock;   // the text to edit; receives the edited text when it is taken over
    HWND hParent;         // the main text's container, which keeps the styles
};

// A tab stop of the ruler dialog's list; its layout is that of _TabEntry, which CreateRuler reads.
struct _TabStruct {
    _TabStruct* Next;
    _TabStruct* Prev;
    int32_t tab;  // a page measure; negative for a leader tab
};

struct _RulerData {
    _VtxBlock* lpBlock;
    _DoubleList TabList;
    int hpbused;
    uint8_t hpb[16];
    int32_t snum;
};

// 0 in the main editor, 1 while the embedded editor inserts codes (no footnotes or index entries).
void SetCodeState(int flag);
int GetCodeState();

int EditRulerDialog(HWND window, _VtxBlock* block, int32_t styleIndex);
int EditTabulator(HWND window, int32_t* tab, int absolute);
int HyphenationDialog(HWND window, void* hpb);
// text holds at least 80 characters.
void BuildTabString(char* text, int32_t tab, int absolute);

int EditFootNoteDialog(HWND window, _VtxBlock* code, HWND hText);
int EditIndexDialog(HWND window, _VtxBlock* code, HWND hText);
int RunLocalEdit(HWND parent, HWND container, const char* title, _VtxBlock* block);
// The innermost open embedded editor, null without one.
HWND LocalEditor();
