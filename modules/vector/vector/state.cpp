// The editor's module-wide state and what init and each opening set.

#include <cstring>

#include "vector.h"
#include "vxwin.h"

namespace vec {

MBHAND mod_mbh{};
obj_man ob;
predef pdef;
int resizePro = 0, diaOpen = 0, noWindow = 1;
int32_t stat = 0;
sel_list sob;

// hPathmem, pVvg and size_path describe one block and change together. Resizing can move the
// block, so pVvg is reloaded from the address emm_indel returns, and selected objects are kept in
// sob as offsets, not pointers.
int32_t hPathmem = 0;
int16_t* pVvg = nullptr;
uint32_t size_path = 0;

FRD fr{};
FRH tmpfrh{}, convFrh{};
int32_t hRasSeg = 0, hLifSeg = 0;
int rasConv = 0, lifConv = 0, vtxConv = 0;
double deg = 0.0;

CLR total_size{}, cur_size{}, zoom{0, 0, kFull, kFull};
RECT frRect{}, oneToOne{};
BTP btp;
float frDim = 1.0f;
SFRM s_frm;
int firsttime = 1;
int32_t curHPos = 0, curVPos = 0;

ORD ord{};
RECT wplace{150, 100, CW_USEDEFAULT, CW_USEDEFAULT};
HPALETTE vecPalette = nullptr;
HWND whprev = nullptr;
UINT clbID = 0;

int showObj = 1, showFrm = 1;
int32_t showTangent = 3;
colorlst clr_lst;
r rotate{0.0, 108};
t transmatrix{1, 0, 0, 1, 0, 0, 0, 0, 1};

EPATH insPath;
VOH tmpVoh{};
int32_t selectPoint = 0, selsize = 0, maxpoint = 0, hSel = 0;
PSEL* pselectpt = nullptr;
uint32_t moveCoord = 0, startpath = 0;
int32_t moveIdx = 0, pointID = 0, movePathx = 0, movePathy = 0;
RECT selectRect{}, focusRect{};
int fmove = 0;

int16_t oldbut = 16, oldPathbut = 0, oldPredef = 0;
int32_t olwidth = 0;

HCURSOR poinCur, moveCur, crossCur, delpointCur, hammerCur, chgPathdir, magnifyCur, arrowCur, waitCur, roundCur, cutCur,
    joinCur, snapCur;

// Repeats the start values given in the definitions above, so a second run begins like the first.
// It touches no memory handle.
void state_init()
{
    noWindow = 1;
    diaOpen = 0;
    pdef = predef{};
    oldbut = 16;
    oldPathbut = 0;
    oldPredef = 0;
    showTangent = 3;
    showObj = 1;
    showFrm = 1;
    insPath = EPATH{};
    wplace = RECT{150, 100, CW_USEDEFAULT, CW_USEDEFAULT};
}

// Zeroes the handles of the last opening but releases nothing, so their blocks must have been
// freed before. hPathmem, pVvg and size_path are reset together, since a pointer or size left over
// would describe another block.
void state_open()
{
    lifConv = rasConv = vtxConv = 0;
    deg = 0.0;
    ob.chimage = 0;
    hRasSeg = hLifSeg = 0;
    fr = FRD{};
    std::memset(&tmpfrh, 0, sizeof tmpfrh);
    s_frm.hsfrm = 0;
    s_frm.num = 0;
    total_size = cur_size = CLR{};
    hPathmem = 0;
    pVvg = nullptr;
    size_path = 0;
}

}  // namespace vec
