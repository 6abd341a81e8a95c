#pragma once
// Printers and printing: the spooler (listing printers, their settings and device modes) and the
// document calls on printer device contexts. The printers are the CUPS destinations, then
// "Print to PDF" and "Print to PostScript", which write files. A printer DC gathers each page at
// the device resolution (drawing origin at the printable corner) and writes it at EndPage.
// Every spooler call may be made from a worker thread.

#include "vxwin/types.h"

// ---- Device modes ----
#define CCHDEVICENAME 32
#define CCHFORMNAME 32

#define DM_SPECVERSION 0x0401

// dmFields: which settings a device mode carries.
#define DM_ORIENTATION 0x00000001
#define DM_PAPERSIZE 0x00000002
#define DM_PAPERLENGTH 0x00000004
#define DM_PAPERWIDTH 0x00000008
#define DM_SCALE 0x00000010
#define DM_COPIES 0x00000100
#define DM_DEFAULTSOURCE 0x00000200
#define DM_PRINTQUALITY 0x00000400
#define DM_COLOR 0x00000800
#define DM_DUPLEX 0x00001000
#define DM_YRESOLUTION 0x00002000
#define DM_TTOPTION 0x00004000
#define DM_COLLATE 0x00008000
#define DM_FORMNAME 0x00010000

#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2

#define DMCOLOR_MONOCHROME 1
#define DMCOLOR_COLOR 2

// dmPrintQuality below zero: a quality instead of dots per inch.
#define DMRES_DRAFT (-1)
#define DMRES_LOW (-2)
#define DMRES_MEDIUM (-3)
#define DMRES_HIGH (-4)

#define DMPAPER_LETTER 1
#define DMPAPER_TABLOID 3
#define DMPAPER_LEGAL 5
#define DMPAPER_A3 8
#define DMPAPER_A4 9
#define DMPAPER_A5 11
#define DMPAPER_B4 12
#define DMPAPER_B5 13
// A form known by its name and size only (dmFormName, dmPaperWidth, dmPaperLength).
#define DMPAPER_USER 256

struct DEVMODEA {
    BYTE dmDeviceName[CCHDEVICENAME];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    short dmOrientation;
    short dmPaperSize;
    short dmPaperLength;  // tenths of a millimetre
    short dmPaperWidth;
    short dmScale;
    short dmCopies;
    short dmDefaultSource;
    short dmPrintQuality;  // dots per inch across, or a DMRES_ quality
    short dmColor;
    short dmDuplex;
    short dmYResolution;
    short dmTTOption;
    short dmCollate;
    BYTE dmFormName[CCHFORMNAME];
    WORD dmLogPixels;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFlags;
    DWORD dmDisplayFrequency;
    DWORD dmICMMethod;
    DWORD dmICMIntent;
    DWORD dmMediaType;
    DWORD dmDitherType;
    DWORD dmReserved1;
    DWORD dmReserved2;
};
static_assert(sizeof(DEVMODEA) == 148, "the device mode the registry keeps is 148 bytes");
using DEVMODE = DEVMODEA;
using PDEVMODEA = DEVMODEA*;
using LPDEVMODEA = DEVMODEA*;
using PDEVMODE = DEVMODEA*;
using LPDEVMODE = DEVMODEA*;

// DocumentProperties modes.
#define DM_UPDATE 1
#define DM_COPY 2
#define DM_PROMPT 4
#define DM_MODIFY 8
#define DM_IN_BUFFER DM_MODIFY
#define DM_IN_PROMPT DM_PROMPT
#define DM_OUT_BUFFER DM_COPY
#define DM_OUT_DEFAULT DM_UPDATE

// ---- Printers ----
#define PRINTER_ENUM_DEFAULT 0x00000001
#define PRINTER_ENUM_LOCAL 0x00000002
#define PRINTER_ENUM_CONNECTIONS 0x00000004

#define PRINTER_ATTRIBUTE_QUEUED 0x00000001
#define PRINTER_ATTRIBUTE_DIRECT 0x00000002
#define PRINTER_ATTRIBUTE_DEFAULT 0x00000004
#define PRINTER_ATTRIBUTE_SHARED 0x00000008
#define PRINTER_ATTRIBUTE_NETWORK 0x00000010
#define PRINTER_ATTRIBUTE_LOCAL 0x00000040

#define PRINTER_STATUS_PAUSED 0x00000001
#define PRINTER_STATUS_ERROR 0x00000002
#define PRINTER_STATUS_PENDING_DELETION 0x00000004
#define PRINTER_STATUS_PAPER_JAM 0x00000008
#define PRINTER_STATUS_PAPER_OUT 0x00000010
#define PRINTER_STATUS_MANUAL_FEED 0x00000020
#define PRINTER_STATUS_PAPER_PROBLEM 0x00000040
#define PRINTER_STATUS_OFFLINE 0x00000080
#define PRINTER_STATUS_IO_ACTIVE 0x00000100
#define PRINTER_STATUS_BUSY 0x00000200
#define PRINTER_STATUS_PRINTING 0x00000400
#define PRINTER_STATUS_OUTPUT_BIN_FULL 0x00000800
#define PRINTER_STATUS_NOT_AVAILABLE 0x00001000
#define PRINTER_STATUS_WAITING 0x00002000
#define PRINTER_STATUS_PROCESSING 0x00004000
#define PRINTER_STATUS_INITIALIZING 0x00008000
#define PRINTER_STATUS_WARMING_UP 0x00010000
#define PRINTER_STATUS_TONER_LOW 0x00020000
#define PRINTER_STATUS_NO_TONER 0x00040000
#define PRINTER_STATUS_PAGE_PUNT 0x00080000
#define PRINTER_STATUS_USER_INTERVENTION 0x00100000
#define PRINTER_STATUS_OUT_OF_MEMORY 0x00200000
#define PRINTER_STATUS_DOOR_OPEN 0x00400000
#define PRINTER_STATUS_SERVER_UNKNOWN 0x00800000
#define PRINTER_STATUS_POWER_SAVE 0x01000000

struct PRINTER_INFO_2A {
    LPSTR pServerName;
    LPSTR pPrinterName;
    LPSTR pShareName;
    LPSTR pPortName;
    LPSTR pDriverName;
    LPSTR pComment;
    LPSTR pLocation;
    LPDEVMODEA pDevMode;
    LPSTR pSepFile;
    LPSTR pPrintProcessor;
    LPSTR pDatatype;
    LPSTR pParameters;
    LPVOID pSecurityDescriptor;
    DWORD Attributes;
    DWORD Priority;
    DWORD DefaultPriority;
    DWORD StartTime;
    DWORD UntilTime;
    DWORD Status;
    DWORD cJobs;
    DWORD AveragePPM;
};
using PRINTER_INFO_2 = PRINTER_INFO_2A;

struct PRINTER_INFO_4A {
    LPSTR pPrinterName;
    LPSTR pServerName;
    DWORD Attributes;
};
using PRINTER_INFO_4 = PRINTER_INFO_4A;

struct PRINTER_INFO_5A {
    LPSTR pPrinterName;
    LPSTR pPortName;
    DWORD Attributes;
    DWORD DeviceNotSelectedTimeout;
    DWORD TransmissionRetryTimeout;
};
using PRINTER_INFO_5 = PRINTER_INFO_5A;

struct PRINTER_DEFAULTSA {
    LPSTR pDatatype;
    LPDEVMODEA pDevMode;
    DWORD DesiredAccess;
};
using PRINTER_DEFAULTS = PRINTER_DEFAULTSA;

// Levels 4 and 5. Records first, their strings after them, all in the caller's
// buffer; a buffer too small fails with ERROR_INSUFFICIENT_BUFFER and *needed set.
BOOL EnumPrintersA(DWORD flags, LPSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                   LPDWORD returned);
BOOL OpenPrinterA(LPSTR name, LPHANDLE printer, PRINTER_DEFAULTSA* defaults);
// Level 2; the strings and the device mode follow the record in the caller's buffer.
BOOL GetPrinterA(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);
BOOL ClosePrinter(HANDLE printer);
// mode 0: the size of the printer's device mode. DM_OUT_BUFFER: the printer's default, changed by
// in (DM_IN_BUFFER) and by the person in the printer's properties dialog (DM_IN_PROMPT), into out.
// Answers IDOK, IDCANCEL when the dialog was cancelled, or a negative value on failure.
LONG DocumentPropertiesA(HWND hwnd, HANDLE printer, LPSTR device_name, DEVMODEA* out, DEVMODEA* in, DWORD mode);

inline BOOL EnumPrinters(DWORD flags, LPSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                         LPDWORD returned) {
    return EnumPrintersA(flags, name, level, buffer, size, needed, returned);
}
inline BOOL OpenPrinter(LPSTR name, LPHANDLE printer, PRINTER_DEFAULTSA* defaults) {
    return OpenPrinterA(name, printer, defaults);
}
inline BOOL GetPrinter(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
    return GetPrinterA(printer, level, buffer, size, needed);
}
inline LONG DocumentProperties(HWND hwnd, HANDLE printer, LPSTR device_name, DEVMODEA* out, DEVMODEA* in,
                               DWORD mode) {
    return DocumentPropertiesA(hwnd, printer, device_name, out, in, mode);
}

// Control ids of the printer's properties dialog, for the test hook.
#define VX_PRN_PAPER 1000
#define VX_PRN_PORTRAIT 1001
#define VX_PRN_LANDSCAPE 1002
#define VX_PRN_RESOLUTION 1003
#define VX_PRN_COPIES 1004
#define VX_PRN_COLOR 1005
#define VX_PRN_MONOCHROME 1006
#define VX_PRN_WIDTH 1007   // the user size, millimetres; open while the user size is chosen
#define VX_PRN_HEIGHT 1008

// ---- Documents on printer DCs ----
struct DOCINFOA {
    int cbSize;
    LPCSTR lpszDocName;
    LPCSTR lpszOutput;  // a file to write the job to in place of the printer (no prompt)
    LPCSTR lpszDatatype;
    DWORD fwType;
};
using DOCINFO = DOCINFOA;

#define SP_ERROR (-1)
#define SP_APPABORT (-2)
#define SP_USERABORT (-3)
#define SP_OUTOFDISK (-4)
#define SP_OUTOFMEMORY (-5)

// The file that the print-to-file prompt of the next document started on this printer DC
// offers: the path's folder, and its name with the printer's extension in place of its own
// ("C:\docs\doc1.vdk" offers doc1.pdf in C:\docs). Without one the prompt offers the document
// name in the current folder. FALSE for a DC that is no printer's.
BOOL vxwin_offer_print_file(HDC hdc, LPCSTR path);

// A job number above 0, or SP_ERROR (a cancelled file prompt: ERROR_CANCELLED).
int StartDocA(HDC hdc, const DOCINFOA* info);
inline int StartDoc(HDC hdc, const DOCINFOA* info) { return StartDocA(hdc, info); }
int StartPage(HDC hdc);
int EndPage(HDC hdc);
int EndDoc(HDC hdc);
int AbortDoc(HDC hdc);

// ---- Escapes ----
#define QUERYESCSUPPORT 8
// Input: a 16-bit count followed by that many bytes of PostScript, placed as they are.
#define PASSTHROUGH 19
// Input: an EPSDATA followed by the EPS file's PostScript.
#define ENCAPSULATED_POSTSCRIPT 4116

struct POINTL {
    LONG x;
    LONG y;
};

struct EPSDATA {
    DWORD cbData;    // this header and the PostScript after it
    DWORD nVersion;  // 1
    POINTL aptl[3];  // device points, 28.4 fixed: where the top-left, top-right and bottom-left of
                     // the EPS bounding box go
};

// Above 0 done (QUERYESCSUPPORT: supported), 0 not supported, below 0 failed.
int Escape(HDC hdc, int escape, int in_size, LPCSTR in, LPVOID out);
