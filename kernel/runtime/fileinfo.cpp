// The file information box: name, identification, type and size of the file being loaded, with
// four information lines for outline-font files, kept open across the files of one bracket.

#include <algorithm>
#include <cstring>
#include <string>

#include "resource.h"
#include "instance.h"
#include "seam.h"
#include "vxk/files.h"
#include "vxk/form.h"
#include "vxk/params.h"
#include "vxwin/dialogs.h"
#include "vxwin/resources.h"
#include "vxwin/strings.h"
#include "vxwin/window.h"

namespace {

constexpr int kFormOpen = 1, kFormClose = 3, kFormUpdate = 6;
constexpr uint8_t kMark = 174;  // the registered sign of the program's character set
constexpr int32_t kFontInfoAt = 30;
constexpr size_t kInfoLine = 26;

vxk_seam::InfoBox box;

// Form 33 "Loading File...": its fields show the box's buffers, and rules opening it show the
// four information lines only for outline-font files.
struct Form {
    char name[FIM_PATHLEN] = {};
    char ident[13] = {};
    char type[4] = {};
    char lines[4][kInfoLine + 1] = {};
    OVR_TEXT o_name{OVT_TEXT, IDC_FI_NAME, name};
    OVR_TEXT o_ident{OVT_TEXT, IDC_FI_IDENT, ident};
    OVR_TEXT o_type{OVT_TEXT, IDC_FI_TYPE, type};
    OVR_NUMBER o_size{OVT_NUMBER, IDC_FI_SIZE, 0, 0, 1};
    OVR_TEXT o_lines[4]{{OVT_TEXT, IDC_FI_INFO, lines[0]},
                        {OVT_TEXT, IDC_FI_INFO + 1, lines[1]},
                        {OVT_TEXT, IDC_FI_INFO + 2, lines[2]},
                        {OVT_TEXT, IDC_FI_INFO + 3, lines[3]}};
    void* overlays[9]{&o_name, &o_ident, &o_type, &o_size, &o_lines[0], &o_lines[1], &o_lines[2], &o_lines[3],
                      nullptr};
    FHOMR show[5]{{FHC_CLRFLAG, IDC_FI_INFO, FHF_HIDDEN, 0, 0, 0},
                  {FHC_CLRFLAG, IDC_FI_INFO + 1, FHF_HIDDEN, 0, 0, 0},
                  {FHC_CLRFLAG, IDC_FI_INFO + 2, FHF_HIDDEN, 0, 0, 0},
                  {FHC_CLRFLAG, IDC_FI_INFO + 3, FHF_HIDDEN, 0, 0, 0},
                  {FHOMR_END, 0, 0, 0, 0, 0}};
    FHPB pb{};
    Form()
    {
        pb.tridx = IDD_FILEINFO;
        pb.defok = pb.defcancel = -1;
        pb.ovrlst = overlays;
        pb.omropen = show;
    }
};
Form form;

void copy_text(char* dst, size_t room, const std::string& s)
{
    const size_t n = std::min(s.size(), room - 1);
    std::memcpy(dst, s.data(), n);
    dst[n] = 0;
}

// Runs the form in the given mode, placed in the middle of the screen.
void run_form(int mode)
{
    box.modes.push_back(mode);
    if (mode != kFormClose) {
        copy_text(form.name, sizeof form.name, box.name);
        copy_text(form.ident, sizeof form.ident, box.ident);
        copy_text(form.type, sizeof form.type, box.type);
        form.o_size.num = box.size;
        for (int i = 0; i < 4; ++i) {
            copy_text(form.lines[i], sizeof form.lines[i], box.lines[i]);
            form.show[i].cond = box.font ? FHC_CLRFLAG : FHC_SETFLAG;
        }
    }
    MMPB* mm = set_mmpb();
    const int16_t placement = mm->formpos;
    mm->formpos = 0;
    form.pb.mode = static_cast<int16_t>(mode);
    fom_fhand(&form.pb);
    mm->formpos = placement;
    // The lines follow the file shown, also when the box stays open for the next one.
    if (mode == kFormUpdate && form.pb.tree)
        for (int i = 0; i < 4; ++i)
            ShowWindow(GetDlgItem(static_cast<HWND>(form.pb.tree), IDC_FI_INFO + i), box.font ? SW_SHOW : SW_HIDE);
    if (mode == kFormClose)
        form.pb.tree = nullptr;
}

int32_t read_at(int fh, int32_t pos, uint32_t size, void* buf)
{
    int32_t r = fim_fseek(fh, pos, FIM_SEEK_SET);
    return r < 0 ? r : fim_fread(fh, size, buf);
}

// Reads what the box shows of an open file, leaving its position where it was.
int32_t describe(int fh, const char* pfspec, vxk_seam::InfoBox& b)
{
    int32_t pos = 0;
    int32_t r = fim_ftell(fh, &pos);
    if (r < 0)
        return r;
    char name[FIM_PATHLEN];
    fim_fssplit(pfspec ? pfspec : "", nullptr, name);
    b.name = name;
    char id[13] = {};
    if ((r = read_at(fh, 0, 11, id)) < 0)
        return r;
    const std::string word = vxk_rt::kernel_string(IDS_PRODUCT);
    char type[4] = {};
    if (word.size() == 7 && std::memcmp(id + 4, word.data(), 7) == 0) {
        // A container file: its tag follows the magic.
        if ((r = read_at(fh, 13, 3, type)) < 0)
            return r;
        id[11] = static_cast<char>(kMark);
    } else if (word.size() == 7 && std::memcmp(id, word.data(), 7) == 0) {
        // The product word and a suffix.
        std::memcpy(type, id + 7, 3);
        std::memset(id + 7, ' ', 5);
        id[7] = static_cast<char>(kMark);
    } else {
        const char* dot = std::strrchr(name, '.');
        std::string ext = dot ? std::string(dot + 1) + " " : "   ";
        ext.resize(3, ' ');
        std::memcpy(type, ext.data(), 3);
        std::memcpy(id, word.data(), word.size() < 7 ? word.size() : 7);
        std::memset(id + 7, ' ', 5);
    }
    id[12] = '\0';
    CharUpperBuffA(type, 3);
    b.ident = std::string(id, 12);
    b.type = type;
    b.font = b.type == vxk_rt::kernel_string(IDS_VFN);
    for (std::string& line : b.lines)
        line.clear();
    if (b.font) {
        for (int i = 0; i < 4; ++i) {
            uint8_t entry[2 + kInfoLine];
            if ((r = read_at(fh, kFontInfoAt + i * static_cast<int32_t>(sizeof entry), sizeof entry, entry)) < 0)
                return r;
            size_t len = static_cast<size_t>(entry[0] << 8 | entry[1]);
            if (len > kInfoLine)
                len = kInfoLine;
            b.lines[i] = std::string(reinterpret_cast<const char*>(entry + 2), len);
            b.lines[i].resize(kInfoLine, ' ');
        }
    }
    if ((r = fim_fsize(fh, &b.size)) < 0)
        return r;
    return fim_fseek(fh, pos, FIM_SEEK_SET);
}

}  // namespace

namespace vxk_seam {
const InfoBox& info_box() { return box; }
void reset_info_box() { box = InfoBox{}; }
}  // namespace vxk_seam

int32_t fim_ftf(int16_t mode, int fh, const char* pfspec, int32_t)
{
    if (mode == 0) {
        if (box.count > 0)
            --box.count;
        if (box.count == 0 && box.open) {
            run_form(kFormClose);
            box.open = false;
        }
        return 0;
    }
    if (fh == 0) {
        ++box.count;
        return 0;
    }
    const int form = box.count == 0 || !box.open ? kFormOpen : kFormUpdate;
    vxk_seam::InfoBox next = box;
    int32_t pos = 0;
    fim_ftell(fh, &pos);
    const int32_t r = describe(fh, pfspec, next);
    if (r < 0) {
        fim_fseek(fh, pos, FIM_SEEK_SET);
        return r;
    }
    box = next;
    ++box.count;
    box.open = true;
    run_form(form);
    return 0;
}
