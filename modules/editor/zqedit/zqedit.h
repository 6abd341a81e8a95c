#pragma once
// The full-window editor's foundations: its own text form (16-bit units, every control code with
// parameters framed by its code unit at both ends, so that a cursor steps over a whole code both
// ways), the blocks and cursors that hold and walk such texts, the converters to and from the
// kernel's byte stream, control-code labels, the undo list, the editor's settings and dialogs, and
// its links to the kernel's measures, styles, macros and help.
//
// Units hold code-page-1252 codes. Positions and sizes are byte counts. A text that comes from
// outside a container passes VtxCheckText before any cursor walks it.

#include <cstddef>
#include <cstdint>

#include "vxwin.h"

// ---- Blocks, lists and cursors ----

struct _VtxBlock {
    HGLOBAL VtxSelector;  // moveable zero-initialised block, or 0
    void* VtxPtr;         // borrowed memory used instead of a handle, or null
    int32_t VtxSize;      // bytes in use
    int VtxLockCount;     // nested locks of VtxSelector
};

struct _DoubleListNode {
    _DoubleListNode* Next;
    _DoubleListNode* Prev;
};
struct _DoubleList {
    _DoubleListNode* dlFirst;
    _DoubleListNode* dlLast;
    uint32_t dlSize;  // 32 bits: a 16-bit count wraps at 65,536 lines
};

struct _LockBuffer {
    HGLOBAL Selector;
    uint16_t* lpPtr;
    int32_t lPos;  // -1 before the first unit, lMax past the last
    int32_t lMax;
    _DoubleList SaveList;
    int32_t RelOffset;
    int LockCount;
};

// Cursor answers when there is no current unit.
constexpr int32_t LOCK_END = -1;
constexpr int32_t LOCK_START = -2;

void ListInit(_DoubleList* l);
void ListAppend(_DoubleList* l, void* entry);
void ListInsert(_DoubleList* l, void* after, void* entry);
void ListInsertBefore(_DoubleList* l, void* before, void* entry);
void ListRemove(_DoubleList* l, void* entry);
void ListDelete(_DoubleList* l, void* entry);
void ListClear(_DoubleList* l);
void* ListGetEntry(_DoubleList* l, uint32_t index);

void LockCreate(_LockBuffer* lb);
void LockDelete(_LockBuffer* lb);
void LockLock(_LockBuffer* lb);
void LockUnlock(_LockBuffer* lb);
int LockSet(_LockBuffer* lb, HGLOBAL handle, int32_t size);
int LockSetPtr(_LockBuffer* lb, void* ptr, int32_t size);
int LockSetFirst(_LockBuffer* lb);
int LockSetLast(_LockBuffer* lb);
void LockSetPos(_LockBuffer* lb, int32_t pos);
int LockSavePos(_LockBuffer* lb);
int LockResetPos(_LockBuffer* lb);
int32_t LockGet(_LockBuffer* lb);
int32_t LockGetNext(_LockBuffer* lb);
int32_t LockGetPrev(_LockBuffer* lb);
int32_t LockGetSize(_LockBuffer* lb);
uint16_t* LockGetPointer(_LockBuffer* lb);
int32_t LockGetPos(_LockBuffer* lb);
int LockTestEol(_LockBuffer* lb);
int32_t LockGetLineCount(_LockBuffer* lb);
// The line holding the current unit, measured in dc's pixels (the view's context).
void LockGetString(_LockBuffer* lb, HDC dc, int32_t* width, int32_t* bytes, int32_t* units, int32_t* start);
int32_t LockGetWidth(_LockBuffer* lb, HDC dc);
void LockPaint(_LockBuffer* lb, HDC dc, int x, int mode);

_VtxBlock* VtxBlockCreate();
void* BlockLock(_VtxBlock* b);
void BlockUnlock(_VtxBlock* b);
int BlockSet(_VtxBlock* b, HGLOBAL handle, int32_t size);
int BlockSetPtr(_VtxBlock* b, void* ptr, int32_t size);
int BlockDelete(_VtxBlock* b);
int BlockAllocate(_VtxBlock* b, int32_t size);
int BlockReAllocate(_VtxBlock* b, int32_t size);
int CopyToBlock(_VtxBlock* b, HGLOBAL handle, int32_t size);
int CopyPtrToBlock(_VtxBlock* b, const void* ptr, int32_t size);
int BlockCopy(_VtxBlock* b, _VtxBlock* src);
// 0 when src is empty or does not fit from offset on (nothing is copied then).
int InsertIntoBlock(_VtxBlock* b, _VtxBlock* src, int32_t offset);
int LockVtxBlock(_VtxBlock* b, _LockBuffer* lb);
int32_t BlockGetLineCount(_VtxBlock* b);
int32_t BlockGetWidth(_VtxBlock* b, HDC dc);
int BlockImport(_VtxBlock* b, HWND hText, int32_t hTxt, uint32_t* lOffset);
int BlockExport(_VtxBlock* b, HWND hText, int32_t* hTxt);
LRESULT SendBlok(HWND hwnd, _VtxBlock* block, WPARAM flag);

// Appending; 0 when the block cannot grow.
int PushChar(_VtxBlock* b, uint16_t unit);
int PushLong(_VtxBlock* b, int32_t value);
int PushByte(_VtxBlock* b, uint8_t byte);
int PushMem(_VtxBlock* b, const void* src, int32_t bytes);
int PushBlock(_VtxBlock* b, _VtxBlock* other);

// ---- Control codes ----

// Size in bytes of the element at p (fromEnd 0) or of the one ending just before p (fromEnd 1).
// avail is what the text holds in that direction; a size that does not fit counts as one unit.
int32_t GetCodeSize(const uint16_t* p, int fromEnd, int32_t avail);
int TestEol(const uint16_t* p);
// 1 when size bytes at p are a whole editor text: every code ends in its own closing unit, its
// sizes agree both ways and stay inside the text, nested texts alike.
int VtxCheckText(const void* p, int32_t size);

_VtxBlock* CreatePgnum(uint16_t pageno);
_VtxBlock* CreatePgnum1(uint16_t pageno);
_VtxBlock* CreateChpnum(uint16_t depth, uint16_t nchr, const uint16_t* text);
_VtxBlock* CreateMankern(int32_t hkern, int32_t vkern, uint16_t flag);
_VtxBlock* CreateStyle(int32_t index);
// tabs: entries of a node then the position (int32_t); hpb: 16 bytes of hyphenation values.
_VtxBlock* CreateRuler(uint16_t flags, uint16_t just, int32_t loff, int32_t lmg, int32_t rmg, int32_t limg,
                       int32_t rimg, int32_t ploff, int32_t max, int32_t min, _DoubleList* tabs, const void* hpb,
                       int hpbused, uint16_t nltchr, const uint16_t* leader);
_VtxBlock* CreatePfrref(uint16_t page);
_VtxBlock* CreatePtoref(uint16_t page);
_VtxBlock* CreateIndex(uint16_t num, _VtxBlock* text);
_VtxBlock* CreateRef(const uint16_t* name, uint16_t nchr, const uint16_t* text, uint16_t rsize, uint16_t flag);
_VtxBlock* CreateRefmrk(const uint16_t* name, uint16_t nchr);
_VtxBlock* CreateFnote(uint16_t no, _VtxBlock* text);
_VtxBlock* CreateDate(uint16_t day, uint16_t month, uint16_t year);
_VtxBlock* CreateTime(uint16_t second, uint16_t minute, uint16_t hour);
_VtxBlock* CreateRemark(const uint16_t* text, uint16_t nchr);
_VtxBlock* CreateDropCapBlock(uint32_t flags, int32_t horzdist, const uint16_t* text);

// A tab list entry of GetRulerTabs and CreateRuler.
struct _TabEntry {
    _DoubleListNode node;
    int32_t pos;
};
int GetRulerTabs(const uint16_t* code, _DoubleList* list);
const uint16_t* GetRulerLeader(const uint16_t* code);
const uint16_t* GetRulerHpb(const uint16_t* code);
const uint16_t* GetRefText(const uint16_t* code);
const uint16_t* GetRefmrkName(const uint16_t* code);

// ---- Conversion between the kernel stream and the editor form ----

// The text container's style references.
constexpr UINT TWM_ADDSTYLEREF = 1077;
constexpr UINT TWM_GETSTYLEREF = 1078;
constexpr UINT TWM_GETUNDOLIST = 1049;
constexpr UINT VWM_INSERTBLOCK = 2032;

uint16_t SplitWord(uint16_t w);
int32_t SplitLong(int32_t l);
int Vtx11To20Convert(_VtxBlock* lpDest, const void* lpSrc, int32_t lSize, int32_t hImport, HWND hText,
                     uint32_t* lOffset);
int Vtx20To11Convert(int32_t hTxt, _VtxBlock* lpDest, _VtxBlock* lpSrc, HWND hText);
int LocalToList(_VtxBlock* b, HWND hText, int32_t hTxt);
int ListToLocal(_VtxBlock* b, int32_t hTxt, HWND hText);

// ---- Presentation ----

struct CodeView {
    uint16_t Text[50];
    int mode;  // 1 hidden, 2 short, 3 long
    int mask;
    uint32_t front, back, blockfront, blockback;
    uint16_t shorttext[50];
    uint16_t fulltext[50];
};
constexpr int ZQ_CODES = 34;
constexpr int ZQ_NORMALTEXT = 32;
extern CodeView ZqCodeView[ZQ_CODES];

// Room of every label BuildCommandString writes, in units.
constexpr int ZQ_LABELMAX = 128;
// avail: the bytes from p to the end of its text.
int BuildCommandString(uint16_t* buffer, int* length, const uint16_t* p, int32_t avail);
int GetCodeWidth(HDC dc, const uint16_t* p, int32_t avail);
void PaintCommand(HDC dc, const uint16_t* p, int32_t avail, int mode);
int CompareCodes(const uint16_t* a, int32_t availa, const uint16_t* b, int32_t availb);

// The container the labels of style codes are read through: the one whose text is being measured
// or drawn, set for that while by `LabelsOf`.
extern HWND hZqLabelText;
class LabelsOf {
public:
    explicit LabelsOf(HWND text) : old_(hZqLabelText) { hZqLabelText = text; }
    ~LabelsOf() { hZqLabelText = old_; }
    LabelsOf(const LabelsOf&) = delete;
    LabelsOf& operator=(const LabelsOf&) = delete;

private:
    HWND old_;
};

// ---- Undo ----

struct _UndoNode {
    _DoubleListNode link;
    uint16_t type;
    uint16_t flags;
    uint32_t ns;
};
struct _UndoList {
    _DoubleList l;
    uint32_t size;
};
constexpr uint16_t UNDO_NORECORD = 1;
constexpr uint16_t UNDO_GROUP = 2;

int SaveInsertCharUndo(_UndoList* list, uint32_t pos, uint16_t flags);
int SaveDeleteCharUndo(_UndoList* list, uint32_t pos, uint16_t val, uint16_t flags);
int SaveReplaceCharUndo(_UndoList* list, uint32_t pos, uint16_t val, uint16_t flags);
int SaveInsertMemUndo(_UndoList* list, uint32_t pos, uint32_t size, uint16_t flags);
int SaveDeleteMemUndo(_UndoList* list, uint32_t pos, const void* data, uint32_t size, uint16_t flags);
void CorrectUndoSize(_UndoList* list, uint32_t add);
void DeleteUndoNode(_UndoNode* node);
void DeleteUndoList(_UndoList* list);

// The edit view's primitives an undo step runs, each with flag 1 (not recorded).
struct _UndoEdit {
    HWND hContainer;  // answers TWM_GETUNDOLIST
    void* view;
    void (*GotoPos)(void* view, uint32_t pos);
    void (*DeleteChar)(void* view, uint16_t flags);
    void (*DeleteMem)(void* view, uint32_t size, uint16_t flags);
    void (*InsertChar)(void* view, uint16_t val, uint16_t flags);
    void (*InsertMem)(void* view, _VtxBlock* data, uint16_t flags);
    void (*ReplaceChar)(void* view, uint16_t val, uint16_t flags);
    void (*Finish)(void* view);  // scroll bars updated, block selection removed
};
int MakeUndo(_UndoEdit* edit, _UndoList* list, _UndoNode* node);
int xUndo(_UndoEdit* edit);

// ---- Measures, styles, macros, help ----

double GetDlgFloat(HWND dlg, int id);
void SetDlgFloat(HWND dlg, int id, double value);
UINT GetDlgWord(HWND dlg, int id, BOOL* ok);
void SetDlgWord(HWND dlg, int id, UINT value);

double BaseToFontMesurement(int32_t v);
int32_t FontToBaseMesurement(double v);
void GetFontMesurementDestription(uint16_t* buf);
void SetFontMesurement(HWND dlg, int edit, int label, int32_t value, int absolute);
int32_t GetFontMesurement(HWND dlg, int edit, int label);
double BaseToPageMesurement(int32_t v);
int32_t PageToBaseMesurement(double v);
void GetPageMesurementDestription(uint16_t* buf);
void SetPageMesurement(HWND dlg, int edit, int label, int32_t value, int absolute);
int32_t GetPageMesurement(HWND dlg, int edit, int label);
int TestRelative(HWND dlg, int label);
int32_t GetRelativeMesurement(HWND dlg, int id);
void SetRelativeMesurement(HWND dlg, int id, int32_t value);
int ToggleFontMesurement(HWND dlg, int edit, int label, int32_t style);
int TogglePageMesurement(HWND dlg, int edit, int label, int32_t style);
// buf holds at least 64 characters.
void MakeFontMesurementString(char* buf, int32_t value, int absolute);
void MakePageMesurementString(char* buf, int32_t value, int absolute);
int GetStyleFontSize(int32_t style, int32_t* size);

int AddRefGlobal(HWND hText, uint32_t* idx);
int AddRefLocal(HWND hText, int32_t hTxt, uint32_t* idx);
int GetRefLocal(int32_t hTxt, HWND hText, uint32_t* idx);
int GetStyleListIndex(HWND hText, uint32_t* ref);
int32_t edit_style(int32_t hsty);
int32_t create_style(int32_t* phsty, int32_t htemplate);

extern int32_t wIndex;
int RunMacroList(HWND hwnd, HWND hText);
int InsertMacro(HWND hText, int32_t index);
int InitMacroMenu(HMENU hMenu);
int HandleMacroMenuEvent(HWND hText, UINT id);
int InsertMacroKey(HWND hText, uint16_t kcode);
BOOL ExecuteHelp(HWND hwnd, UINT command);

// ---- Settings, messages, dialogs ----

struct EditorOptions {
    int32_t eoWrap, eoWrapLen, eoWrapImport, eoWrapScale, eoWrapView, eoUndo, eoReturn, eoDelHyph,
        eoMultibleEditors, eoPopUp;
};
extern EditorOptions ZqOptions;
extern RECT ZqGlobalRect, ZqLocalRect;
extern LOGFONTA ZqDefaultFont, ZqCodeFont;
extern HFONT hZqDefaultFont, hZqCodeFont;
extern int ZqDefaultFontWidth;
extern HBRUSH hFront, hBack, hBlockFront, hBlockBack, hBrushWhite, hBrushBlack;
extern HPEN hPenBlack, hPenNull;
extern COLORREF CustomColor[16];
extern uint16_t CurrSel;
extern HINSTANCE ZqInstance;
extern HWND hDialogParent;

int GetRegString(const char* first, HKEY root, const char* sub, const char* name, const char* def, char* buf,
                 DWORD size);
int GetRegBlock(const char* first, HKEY root, const char* sub, const char* name, const void* def, void* buf,
                DWORD size);
int32_t GetRegInt(const char* first, HKEY root, const char* sub, const char* name, int32_t def);
int SetRegString(const char* first, HKEY root, const char* sub, const char* name, const char* value);
int SetRegBlock(const char* first, HKEY root, const char* sub, const char* name, const void* data, DWORD size);
int SetRegInt(const char* first, HKEY root, const char* sub, const char* name, int32_t value);
int ReadCodeView(const char* name);
int WriteCodeView(const char* name, int mode);
int32_t ReadInt(const char* sub, const char* name, int32_t def);
int WriteInt(const char* sub, const char* name, int32_t value);
void ReadRect(const char* sub, RECT* r);
void WriteRect(const char* sub, const RECT* r);
void LoadFontSetup(const char* sub, LOGFONTA* lf);
void SaveFontSetup(const char* sub, const LOGFONTA* lf);
void LoadSetup();
void SaveSetup();
void InitBrushes();
void ExitBrushes();
void InitInfo();
void ExitInfo();
int SetupDialog(HINSTANCE instance, HWND parent);
HFONT SelectFontDialog(HWND owner);
HFONT SelectCodeFontDialog(HWND owner);
int SelectNewColor(HWND owner, uint32_t* colour);

int ShowQuestion(HWND hwnd, int id);
void ShowMessage(HWND hwnd, int id);
void SaveDialogData(HWND dlg, void* data);
void* GetDialogData(HWND dlg, int remove);
LRESULT SendWmCommand(HWND hwnd, int id, HWND hctl, int code);
struct ZqTime {
    uint16_t hour, minute, second;
};
struct ZqDate {
    uint16_t day, month, year;
};
void gettime(ZqTime* t);
void getdate(ZqDate* d);
uint16_t* GetUnicodeWinText(HWND dlg, int id, int* len);
void PutUnicodeWinText(HWND dlg, int id, const uint16_t* text, int n);
char* MakeAnsi(const uint16_t* text, int n);

INT_PTR RunDialog(LPCSTR name, DLGPROC procedure, LPARAM parameter);
int PlaceDialog(HWND window);
// Keeps an editor window's normal place in *kept; a maximised or minimised one leaves it as it was
// (such a rectangle would open the next editor half off the screen or as small as an icon).
void KeepNormalRect(HWND window, RECT* kept);
LRESULT CALLBACK ColorRectWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// Registers "ColorRect" (the views' classes come with the editor window).
BOOL RegisterColorRectClass(HINSTANCE instance);
