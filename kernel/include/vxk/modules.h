#pragma once
// The module interface, kernel side: the module kinds by file extension, the call block XM_EDIS,
// the module list, and the calls into loaded modules by id.
//
// A module is a shared object `<name>.<kind>` that exports one function, module_entry, with C
// linkage (ordinal 1). The kernel calls it with an operation number and up to four pointer-sized
// arguments, laid out per operation as listed at MODULE_ENTRY; modules never call each other
// directly but go through the xmd_ functions.

#include <cstddef>
#include <cstdint>

#include "vxk/params.h"
#include "vxk/types.h"
#include "vxwin/types.h"

struct EVD;
struct XMDPB;  // module-data call block; no kernel code makes xmd calls

// Module kinds (bit sets) by file extension.
constexpr uint32_t MK_EXTENSION = 0;  // VXM
constexpr uint32_t MK_ITEXT = 1;      // VIT; VET 2, VXT 3
constexpr uint32_t MK_ETEXT = 2;
constexpr uint32_t MK_IRASTER = 4;    // VIR; VER 8, VXR 12
constexpr uint32_t MK_ERASTER = 8;
constexpr uint32_t MK_IVECTOR = 16;   // VIV; VEV 32, VXV 48
constexpr uint32_t MK_EVECTOR = 32;

// Operations of module_entry.
constexpr int16_t XOP_INIT = 0;   // (XM_EDIS*)
constexpr int16_t XOP_EXEC = 1;   // (short source, XM_EDIS*)
constexpr int16_t XOP_EXIT = 2;   // (XM_EDIS*)
constexpr int16_t XOP_RELOC = 3;  // never called: answered 0
constexpr int16_t XOP_EVENT = 4;  // (XM_EDIS*, EVD*)
constexpr int16_t XOP_XFUNC = 5;  // (short fnc, XM_EDIS*, void* par)
constexpr int16_t XOP_XMD = 6;    // (short fnc, XM_EDIS*, XMDPB*)
constexpr int16_t XOP_NAME = 7;   // (short, XM_EDIS*, char* buf, size of buf)

// Sources of an exec call.
constexpr int16_t XEXEC_IMPORT = 0;
constexpr int16_t XEXEC_EXPORT = 1;
constexpr int16_t XEXEC_START = 3;  // from the toolbar or another module

// Interface and data version the kernel reports; modules accept 0x10..0xFF and 0x300..0x3FF.
constexpr uint16_t XM_CVNUM = 0x10;
constexpr uint16_t XM_DVNUM = 0x300;

// Room for a module's name, a directory or a file name.
constexpr size_t XM_NAMELEN = 260;

// Status codes of the loader and of calls by id.
constexpr int32_t XMD_EVERSION = -2;     // init: wrong kernel version
constexpr int32_t XMD_ENOMEM = -4;
constexpr int32_t XMD_ENOTLIB = -70;     // not a loadable library
constexpr int32_t XMD_ENOFILE = -72;     // file not found
constexpr int32_t XMD_ELOAD = -76;       // any other load failure
constexpr int32_t XMD_ENOTLOADED = -112; // no loaded module has that id
constexpr int32_t XMD_ENOXFUNC = -113;   // xfunc number not answered
constexpr int32_t XMD_EEXT = -192;       // file extension not recognised
constexpr int32_t XMD_ELOADTYPE = -193;  // wrong load type
constexpr int32_t XMD_EKIND = -194;      // module kind not suitable

// The call block of every module_entry call; one instance, owned by the kernel. Memory only.
struct XM_EDIS {
    uint16_t cvnum;    // interface version
    uint16_t dvnum;    // data version
    uint32_t mod_id;   // written by the module at init
    uint32_t mod_xid;  // extended id, written at init (0 for drivers)
    char* ppath;       // the module file's directory, during init
    char* pfspec;      // the module file's full name, during init
    int* pglobal;
    int16_t vdihnd;
    int16_t lacode;
    intptr_t hmod;     // instance handle of the module being called, for the time of the call
    int16_t vxflag;
    void* pfnc;
    void* resvd;
};
static_assert(vx_ascending({offsetof(XM_EDIS, cvnum), offsetof(XM_EDIS, dvnum),
                            offsetof(XM_EDIS, mod_id), offsetof(XM_EDIS, mod_xid),
                            offsetof(XM_EDIS, ppath), offsetof(XM_EDIS, pfspec),
                            offsetof(XM_EDIS, pglobal), offsetof(XM_EDIS, vdihnd),
                            offsetof(XM_EDIS, lacode), offsetof(XM_EDIS, hmod),
                            offsetof(XM_EDIS, vxflag), offsetof(XM_EDIS, pfnc),
                            offsetof(XM_EDIS, resvd)}));

// The entry point every module exports. Arguments after the operation, by operation:
//   init, exit: a1 XM_EDIS*            exec: a1 source, a2 XM_EDIS*
//   event: a1 XM_EDIS*, a2 EVD*         xfunc, xmd: a1 number, a2 XM_EDIS*, a3 parameter block
//   name: a1 0, a2 XM_EDIS*, a3 char* buffer, a4 the buffer's size
// Unused arguments are 0. No exception leaves it.
extern "C" {
using MODULE_ENTRY = int32_t (*)(int16_t op, intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4);
}

// Module list entry, one per loaded module in load order. Memory only.
struct MLE {
    intptr_t hmod;
    uint32_t id;
    uint32_t xid;
    uint32_t flags;  // kind bits given to the loader; 0xFFFFFFFF any kind (start-up)
    char name[XM_NAMELEN];
    char path[XM_NAMELEN];   // directory of the file
    char fname[XM_NAMELEN];  // file name without directory
    uint8_t sel;             // 1 loaded while the program runs, 0 at start-up
    VEL_DATE rdate;
};

// Calls by module id: operations 4, 5, 6, 1 and 7. Unknown id or id 0: -112.
int32_t xmd_event(int32_t id, EVD* evd);
int32_t xmd_xfunc(int32_t id, int16_t fnc, void* par);
int32_t xmd_xmd(int32_t id, int16_t fnc, XMDPB* par);
int32_t xmd_mexec(int32_t id, int16_t source);
// The module's name into pname, which holds XM_NAMELEN characters; resvd2 is ignored.
int32_t xmd_name(int32_t id, int16_t resvd1, char* pname, char* resvd2);
// Any operation of a module named by its instance handle; src is the first argument of the
// operations that take one, pp the pointer argument (EVD*, parameter block, name buffer).
int32_t xmd_call(intptr_t hmod, uint32_t resvd, int16_t fnc, int16_t src, void* pp);
int32_t xmd_reloc(intptr_t hmod);

// Start-up loading from the setup file's module list; 0, or -4 after a memory error.
int32_t xmd_init();
// Exit of every module, the last loaded first. The libraries stay mapped.
void xmd_exit();
// The setup file's hook for the module list at *soff of the setup text in block hset: lsflg 0
// reads the bracketed list, non-zero writes it.
int32_t xmd_setup(int16_t lsflg, int32_t hset, uint32_t* soff);
// Appends one item per module with a help file to a menu.
int32_t xmd_hfile(HMENU hmenu);
// Instance handle of module list entry idx (0 beyond the list).
int32_t xmd_hmod(int32_t idx, intptr_t* phmod);
// A one-bit picture (picture header and raster part) made from bitmap data.
int32_t xmd_icon(const void* psrc, uint32_t width, uint32_t height, int32_t* phbmh);
