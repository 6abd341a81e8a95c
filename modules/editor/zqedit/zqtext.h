#pragma once
// The editor's windows: the text container ("TextWin", with its split bar "ScaleWin") that owns a
// text, its line starts, marks and undo list, and the edit views ("VtxEditor") that show part of
// it, keep a buffer of the lines they show and write it back through the container.

#include "zqedit.h"

// ---- Container messages ----
constexpr UINT TWM_REPLACETEXT = 1026;
constexpr UINT TWM_LOCKTEXT = 1034;
constexpr UINT TWM_GETTEXTDATA = 1035;
constexpr UINT TWM_GETSTAT = 1036;
constexpr UINT TWM_GETLINEPOS = 1037;
constexpr UINT TWM_GETNEARESTLINE = 1038;
constexpr UINT TWM_SETTEXT = 1044;
constexpr UINT TWM_GETTEXT = 1045;
constexpr UINT TWM_LOADBUFFER = 1046;
constexpr UINT TWM_LOADBLOCK = 1047;
constexpr UINT TWM_GETMARKLIST = 1048;
constexpr UINT TWM_CLEARUNDO = 1051;
constexpr UINT TWM_SETBOOKMARK = 1054;
constexpr UINT TWM_GOTOBOOKMARK = 1055;
constexpr UINT TWM_COUNTBOOKMARKS = 1056;
constexpr UINT TWM_CLEAR = 1064;
constexpr UINT TWM_ADDVIEW = 1065;
constexpr UINT TWM_REMOVEVIEW = 1066;
constexpr UINT TWM_SETACTIVEVIEW = 1067;
constexpr UINT TWM_TOGGLEVIEW = 1069;
constexpr UINT TWM_ISCHANGED = 1070;
constexpr UINT TWM_ISVIEW = 1071;
constexpr UINT TWM_ISSIBLING = 1072;
constexpr UINT TWM_INVALIDATE = 1073;
constexpr UINT TWM_REFORMAT = 1074;
constexpr UINT TWM_SETFONT = 1075;
constexpr UINT TWM_SETPARENTTEXT = 1079;
constexpr UINT TWM_HYPHENATE = 1080;
constexpr UINT TWM_SPLITBEGIN = 1084;
constexpr UINT TWM_SPLITMOVE = 1085;
constexpr UINT TWM_SPLITEND = 1086;

// ---- View messages ----
constexpr UINT VWM_FLUSH = 2024;
constexpr UINT VWM_RESET = 2025;
constexpr UINT VWM_SETPARENT = 2026;
constexpr UINT VWM_SHOWCURSOR = 2027;
constexpr UINT VWM_REFORMAT = 2028;
constexpr UINT VWM_SEARCH = 2029;
constexpr UINT VWM_REPLACE = 2030;
constexpr UINT VWM_REPEATSEARCH = 2031;
constexpr UINT VWM_INSERTBLOCKAT = 2033;
constexpr UINT VWM_INSERTSTYLE = 2034;
constexpr UINT VWM_INSERTCODE = 2035;
constexpr UINT VWM_INSERTRULER = 2036;
constexpr UINT VWM_BLOCKSTART = 2037;
constexpr UINT VWM_BLOCKEND = 2038;
constexpr UINT VWM_COPYBLOCK = 2039;
constexpr UINT VWM_PASTE = 2040;
constexpr UINT VWM_DELETEBLOCK = 2041;
constexpr UINT VWM_CUTBLOCK = 2042;
constexpr UINT VWM_MOVEBLOCK = 2043;
constexpr UINT VWM_UPPERCASE = 2044;
constexpr UINT VWM_LOWERCASE = 2045;
constexpr UINT VWM_PROTECTBLOCK = 2046;
constexpr UINT VWM_GETCURSORINFO = 2047;  // lParam: four int32_t, column and line counted whole
constexpr UINT VWM_GOTOLINE = 2048;
constexpr UINT VWM_SETFONT = 2049;
constexpr UINT VWM_SETBOOKMARK = 2050;
constexpr UINT VWM_GOTOBOOKMARK = 2051;
constexpr UINT VWM_UNDO = 2052;
constexpr UINT VWM_GETLINEHEIGHT = 2053;
constexpr UINT VWM_SHOWOFFSET = 2054;
constexpr UINT VWM_SETCURSOR = 2055;
constexpr UINT VWM_GETBLOCK = 2124;
constexpr UINT VWM_SELECTALL = 2125;
constexpr UINT VWM_HASBLOCK = 2126;

// Notifications of a view to its parent.
constexpr int VN_OVERWRITE = 0;
constexpr int VN_INSERT = 1;
constexpr int VN_CURSOR = 2;

// Control ids of the views and the split bar.
constexpr int ID_WORKAREA = 338;
constexpr int ID_BOTTOMAREA = 339;
constexpr int ID_SPLIT = 340;

// ---- Container records ----
struct _LineReference {
    _DoubleListNode link;
    int32_t Offset;
};
struct _ChildReference {
    _DoubleListNode link;
    HWND Hwnd;
};
struct _MarkReferanceNode {
    _DoubleListNode link;
    int32_t Position;
    int Type;  // 0 a view's caret, 1 a view's first line, 2 a bookmark
    int Id;
};
struct _BookMarkNode {
    _MarkReferanceNode mark;
    uint16_t Name[50];
};
struct _BufferData {
    int32_t LineRequest;
    int32_t lOffset;
    _VtxBlock* lpBlock;
    int32_t LoadSize;
    _DoubleList* lpRefList;
};
struct _EditData {
    int32_t lOffset;
    int32_t lReplaceSize;
    _VtxBlock* lpBlock;
};
struct _TextData {
    int32_t lSize;
    int32_t lLines;
};
struct _LineData {
    int32_t lOffset;
    int32_t lLine;
};
struct _TextStat {
    int32_t nchars, nlines, nheol, nseol, npara, nwords;
};
struct BookMarkData {
    _DoubleList* lpList;
    int32_t OutPos;
    int id;
};

struct _TextClass {
    _VtxBlock tbData;
    int32_t tbTxt;
    HWND tbParent;
    _DoubleList tbLineList;
    int tbChanged;
    int tbId;
    HWND tbHwnd;
    _DoubleList tbChildList;
    HWND tbActive;
    _DoubleList tbMarkList;
    _UndoList tbUndoList;
    HWND tbTop, tbBottom, tbScale;
    int tbSplitPos;
};

BOOL RegisterTextWin(HINSTANCE instance);
LRESULT CALLBACK TextWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// The replacement of a range, the only way a container's text changes: 1 done, 0 failed with the
// text and its lines as before.
int TextReplaceText(_TextClass* tc, int32_t offset, int32_t replace, _VtxBlock* block);
int TextGetStat(_TextClass* tc, _TextStat* st);

LRESULT DeleteText(HWND container, int32_t offset, int32_t size);
LRESULT InsertText(HWND container, int32_t offset, _VtxBlock* block);
LRESULT xReplaceText(HWND container, int32_t offset, int32_t size, _VtxBlock* block);
LRESULT LoadTextBlock(HWND container, _VtxBlock* block, int32_t offset, int32_t size);
int SetMarkDialog(HWND window, uint16_t* name);
int32_t GotoMarkDialog(HWND window, _DoubleList* list, int id);
int CountBookmarks(HWND container);

// ---- Word wrap ----
// Turns spaces into soft line ends (13) and back so that lines fit width pixels; lines and
// caretLines gain the soft line ends added in all and before caret. 1 when a break moved.
int WordWrapBlock(HDC dc, _LockBuffer* lock, int32_t caret, int32_t* caretLines, int32_t* lines, int32_t width,
                  int32_t tolerance, int single);
void ChangeValue(_LockBuffer* lock, uint16_t value, int32_t caret, int32_t* caretLines);

// ---- Search records (their dialogs come with search and replace) ----
struct _SearchData {
    HWND hText;
    int32_t sdFlags;
    int sdDirection;
    int sdOffsetType;
    int32_t sdOffset;
    _VtxBlock sdText;
    _VtxBlock sdReplace;
};
void SearchDataCreate(_SearchData* sd);
int RunSearch(HWND window, HWND view, int withDialog);
int RunReplace(HWND window, HWND view, int withDialog);

// ---- Edit views ----
struct _Cursor {
    int32_t ebCursorPos;
    int32_t ebCX;
    int32_t ebLY;
    int32_t ebWish;
    int ebOnScreen;
    int32_t ebX;  // pixels from the line's start, the horizontal scroll not taken off
};

struct _EditTextClass {
    HWND hcPaint;
    HWND hcParent;
    int hcId;
    int hcLineHeight;
    int hcActive;
    HDC hcDC;  // the view's own context, its font selected
    HFONT hcFont;
    _VtxBlock ebData;
    int32_t ebSize;
    int32_t ebLoadSize;  // bytes the buffer replaces in the container when written back
    int ebChanged;
    int32_t ebOffset;
    int32_t ebLine;
    int32_t ebLCount;
    int32_t ebStart, ebEnd;
    int ebBlockFlag;
    _Cursor ebCursor;
    int ebUndoFlag;
    int32_t ebLineWidth;
    int ewButDown;
    int ewInsert;
    int ewSaveX, ewSaveY;
    HCURSOR ewCursor;
    _SearchData ewSearch, ewReplace;
    int ewSearchMode;
    _VtxBlock ewDrag;  // a dragged block on its way
};

extern int32_t lSetCursorPos;
extern UINT wVtxTextFormat;

LRESULT CALLBACK VtxWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
_EditTextClass* GetEditTextClass(HWND view);

int EditTextClassCreate(_EditTextClass* v, HWND window);
int xGetBuffer(_EditTextClass* v);
int xFlushBuffer(_EditTextClass* v);
int xLockEditBuffer(_EditTextClass* v, _LockBuffer* lock);
int xBoundryCheck(_EditTextClass* v, int32_t offset, int32_t size, int insert);
int xInsert(_EditTextClass* v, uint16_t ch, int advance, uint16_t undoflags);
int xInsertMem(_EditTextClass* v, _VtxBlock* block, int advance, uint16_t undoflags);
int xReplace(_EditTextClass* v, uint16_t ch, int advance, uint16_t undoflags);
int xDelete(_EditTextClass* v, uint16_t undoflags);
int xDeleteLo(_EditTextClass* v, int32_t size, uint16_t undoflags);
int xBackSpace(_EditTextClass* v, uint16_t undoflags);
int xDeleteMem(_EditTextClass* v, int32_t offset, int32_t size, uint16_t undoflags);
int xSetPos(_EditTextClass* v, int32_t offset, int flag);
int xSetXY(_EditTextClass* v, int x, int y, int flag);
int xCalcPos(_EditTextClass* v, _Cursor* cursor, int* x, int* y);
int xCalcXY(_EditTextClass* v, _Cursor* cursor, int32_t offset, int* x, int* y);
int xIncrement(_EditTextClass* v, int scroll);
int xDecrement(_EditTextClass* v, int scroll);
int xNextWord(_EditTextClass* v, int scroll);
int xPrevWord(_EditTextClass* v, int scroll);
int xEOL(_EditTextClass* v, int scroll);
int xBOL(_EditTextClass* v, int scroll);
int xHome(_EditTextClass* v, int scroll);
int xEnd(_EditTextClass* v, int scroll);
int xLineUp(_EditTextClass* v, int scroll);
int xLineDown(_EditTextClass* v, int scroll);
int xNextBOL(_EditTextClass* v, int scroll);
int xIncrementBlock(_EditTextClass* v, _VtxBlock* block, int scroll);
void xSetStart(_EditTextClass* v, int32_t offset);
void xSetEnd(_EditTextClass* v, int32_t offset);
int32_t xGetBlockSize(_EditTextClass* v);
int xGetBlock(_EditTextClass* v, _VtxBlock* block);
int xConvertBlockToUpper(_EditTextClass* v);
int xConvertBlockToLower(_EditTextClass* v);
_VtxBlock* xSetCodeToBlock(_EditTextClass* v, _VtxBlock* code);
_VtxBlock* xFindPrevCodeInstance(_EditTextClass* v, uint16_t code, int32_t offset);
// Offset where an insertion at offset goes: behind the text's leading style and ruler codes when
// it lies in front of or among them.
int32_t xBehindLeadingCodes(_EditTextClass* v, int32_t offset);
int xFindPrevStyleInstance(_EditTextClass* v, int32_t offset, int32_t* index);
int xScrollUp(_EditTextClass* v);
int xScrollDown(_EditTextClass* v);
int xScrollToLine(_EditTextClass* v, int32_t line);
int xUpdateScroll(_EditTextClass* v);
int xCorrectScrollHorz(_EditTextClass* v, int dx);
void xCorrectLCount(_EditTextClass* v, int32_t n);
void xUpdateScrollSettings(_EditTextClass* v);
void xCorrectScrollRange(_EditTextClass* v, int32_t max);
int xWordWrap(_EditTextClass* v);
void xCorrectMarks(_EditTextClass* v, int32_t offset, int32_t size, int mode);
void xSavePos(_EditTextClass* v, int type, int32_t offset);
int32_t xResetPos(_EditTextClass* v, int type);
_DoubleList* xGetMarkList(_EditTextClass* v);
void xReset(_EditTextClass* v);
void xRedraw(_EditTextClass* v);
void xSetFont(_EditTextClass* v, HFONT font);
int xCalcLineHeight(_EditTextClass* v);
int xGetLineHeight(_EditTextClass* v);
int xGetPageHeight(_EditTextClass* v);
int xGetScreenWidth(_EditTextClass* v);
int xGetScreenHeight(_EditTextClass* v);
int32_t xGetLineCount(_EditTextClass* v);
void xUpdateWish(_EditTextClass* v);
void xPaintLine(_EditTextClass* v, int32_t n);
void xPaintEOP(_EditTextClass* v, int32_t n);
void xParentPosNotify(_EditTextClass* v);
void xShowCaret(_EditTextClass* v);
int xUndoView(_EditTextClass* v);
// The element at / ending at pos and its size; -1 past the end / at the start.
int32_t xGetElement(_EditTextClass* v, int32_t pos, int32_t* size);
int32_t xGetElementBefore(_EditTextClass* v, int32_t pos, int32_t* size);
// The painting of the lines that the update area touches (between BeginPaint and EndPaint).
void PaintLinesLo(_EditTextClass* v, HDC dc, const RECT* area);

// ---- Keys ----
uint16_t WinToNkcc(UINT key, int flags);
// The element a key setting makes, in block (2 or 10 bytes); 0 when the key has none.
int TestEditorKeycodes(UINT key, int flags, _VtxBlock* block);

// ---- Window classes and small dialogs ----
BOOL RegisterVtxEditorClass(HINSTANCE instance);
void DestroyVtxEditorClass(HINSTANCE instance);
int GotoLineDialog(HINSTANCE instance, HWND window);
void ShowStat(HINSTANCE instance, HWND container);
int AboutDialog(HINSTANCE instance, HWND window);

// The code dialogs, and the clipboard: a block goes as plain text when it holds no codes, else in
// the editor's own format.
int RunSelectCodeDialog(HWND owner);
_VtxBlock* CreateDefaultControlCode(int code, _VtxBlock* earlier, HWND hText);
int EditControlCode(HWND owner, _VtxBlock* code, int32_t styleIndex, HWND hText);
int CopyToClip(HWND owner, _VtxBlock* block, UINT format, HWND hText);
int FillFromClip(HWND owner, _VtxBlock* block, HWND hText);
