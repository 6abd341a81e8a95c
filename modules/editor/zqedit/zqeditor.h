#pragma once
// The editor window and its module: the list of open editors, the commands of the editor's menu,
// buttons and keys, the road of a text from its frame chain into the editor and back, search and
// replace in the views, and the exchange with the clipboard and plain-text files.

#include <cstdint>

#include "zqtext.h"

struct FRD;

// ---- The module and the editor window ----
constexpr int ZQ_MAXEDITORS = 40;
constexpr int ID_CONTAINER = 337;

extern HWND WinList[ZQ_MAXEDITORS];
extern uint16_t WindowsCount;
extern HACCEL hAccelerator;

int InitZqEditModule();
int ExitZqEditModule();
// Opens an editor on the selected text frame and runs it until its window is gone: 1; 0 when it
// could not open (reported); -1 when another editor is open and only one may be.
int ExecuteZqEditor(intptr_t hTxt);
INT_PTR CALLBACK GlobalEditProc(HWND hdlg, UINT message, WPARAM wParam, LPARAM lParam);

int AddEditor(HWND hwnd);
int RemoveEditor(HWND hwnd);
void CloseAllEditors();
void enable_velmora(int flag);

// ---- The road of the text ----
// The size in bytes of the style and ruler codes the text starts with that the chain keeps when
// the text goes back (to the earlier of the last style and the last ruler code).
int32_t InitImportHeader(_VtxBlock* block);
int ImportVelmoraFrame(HWND hText, int flag, uint32_t* lOffset);
int ExportVelmoraFrame(HWND hText);
// *copied 1 when *hMem is a copy made for the editor, which the caller deletes.
int get_text(int32_t* hMem, int32_t* cpos, int* copied = nullptr);
int32_t put_text(int32_t hMem);
int find_frame(FRD* frd);
int32_t text_from_frame(int32_t hfrh, int32_t* phtxt, int32_t* start = nullptr);
int32_t text_to_frame(int32_t hfrh, int32_t hTxt);
int TestLegalFrame();
int32_t GetFrameOffset();

// ---- Search and replace ----
struct _MatchData {
    int32_t lOffset;
    int32_t lSize;
};
int CompareObjects(const uint16_t* text, int32_t availText, const uint16_t* pattern, int32_t availPattern,
                   int32_t flags);
int TestMatch(_LockBuffer* text, _LockBuffer* pattern, int32_t flags, _MatchData* match);
// The next match from the cursor's position in the record's direction; 1 when found.
int FindNextMatch(_SearchData* data, _LockBuffer* cursor, _MatchData* match);
// Replace All: the text with every match replaced (upwards only those before limit); the number
// of matches, 0 when there is none.
int32_t ReplaceAllInText(_SearchData* data, _LockBuffer* text, int32_t start, int32_t limit, _VtxBlock* out);
int RunSearchDialog(HWND parent, _SearchData* data);
int RunReplaceDialog(HWND parent, _SearchData* data);

// ---- Clipboard and files ----
int ClipInit();
int ClipExit();
int MakeClipBlock(_VtxBlock* block, HWND hText, HGLOBAL* out);
int ClipBlockToVtxBlock(_VtxBlock* block, HGLOBAL handle, HWND hText);
// The CF_TEXT bytes of a block (zero-terminated) in *out; 0 when it holds control codes.
int VtxToAnsi(_VtxBlock* block, HGLOBAL* out);
// size: the bytes the data may hold; the text ends at its zero or there.
int AnsiToVtx(_VtxBlock* block, const char* data, size_t size);
int Import(_VtxBlock* block, const char* name);
int Export(_VtxBlock* block, const char* name);
// The file's text into block: 1; 0 when it cannot be read (reported).
int ImportAscii(_VtxBlock* block, const char* name);
int ExportAscii(_VtxBlock* block, const char* name);
// The units of a text file's bytes (byte-order mark or single bytes), without reporting.
int ReadAsciiBytes(_VtxBlock* block, const uint8_t* data, size_t size);
int ShowLoadFileselect(char* name);
int ShowSaveFileselect(char* name);
