// Document information: the block made on demand with its module-data list, the modifier stamped
// before a save, the title and creator read back, the dialog's OK and Cancel, damaged blocks from
// files, and the block kept across saving and loading the document.

#include <cstddef>
#include <cstring>
#include <string>

#include "../../../kernel/resource.h"
#include "deskdoc.h"
#include "vxk/container.h"
#include "vxk/docinfo.h"
#include "vxk/store.h"
#include "vxk/tree.h"
#include "vxwin/system.h"
#include "vxtest/support.h"

namespace {

using vxt::bytes_of;

// The name the tests expect as creator and modifier, read from the system so that they pass under
// whichever account runs them. It is cut to 79 characters, which with the terminator fill the
// 80-byte buffers used for a creator here.
std::string user()
{
    // UNLEN leaves out the terminator, hence the extra byte; n passes the whole buffer size in and
    // comes back changed by the call.
    char name[UNLEN + 1] = "";
    DWORD n = sizeof name;
    GetUserNameA(name, &n);
    return std::string(name).substr(0, 79);
}

class DocInfo : public deskdoc::DocWindowTest {
protected:
    // Read from the document record at each call, because the handle goes from 0 to a real one
    // once dnf_create makes the list.
    int32_t list_of(int32_t hdoc) { return vxt::read_rec<DOC>(hdoc).dxmdlst; }

    // The information objects in the document's module-data list.
    std::vector<int32_t> blocks(int32_t hdoc)
    {
        std::vector<int32_t> found;
        const int32_t lst = list_of(hdoc);
        if (!lst)
            return found;
        // Entries are told apart by their id, so module data of another kind in the same list is
        // not counted.
        for (int32_t h : vxt::Doc::list(lst)) {
            if (vxt::read_rec<XMD>(h).id == DNF_ID)
                found.push_back(h);
        }
        return found;
    }
    // The DOCINF lies behind the XMD header in the same block, so reading starts at sizeof(XMD).
    // The function returns a value and so cannot use ASSERT_EQ; the zeroed record stands in when
    // the read fails.
    static DOCINF info_of(int32_t h)
    {
        DOCINF d{};
        EXPECT_EQ(emm_get(h, sizeof(XMD), sizeof d, &d), 0);
        return d;
    }
    // The field argument is an offset within DOCINF. The terminator is written too, but bytes
    // behind it stay as they were, and the caller must keep s shorter than its field.
    static void put(int32_t h, size_t field, const std::string& s)
    {
        ASSERT_EQ(emm_put(h, uint32_t(sizeof(XMD) + field), uint32_t(s.size() + 1), s.c_str()), 0);
    }
    static std::string title(int32_t hdoc)
    {
        char t[260] = "";
        EXPECT_EQ(dnf_doctitle(hdoc, t), 0);
        return t;
    }
};

TEST_F(DocInfo, MadeOnceWithItsListCreatorAndModifierTheUser)
{
    // A document whose module-data list did not exist.
    const int32_t doc = open_doc();
    // A new document may already have the list, so it is unlinked and then deleted to make
    // dnf_create start from nothing.
    if (const int32_t lst = list_of(doc)) {
        ASSERT_GE(dsm_unlink(lst, doc), 0);
        ASSERT_EQ(dsm_odelete(lst), 0);
    }
    ASSERT_EQ(list_of(doc), 0);
    ASSERT_EQ(dnf_create(doc), 0);
    ASSERT_NE(list_of(doc), 0);
    EXPECT_EQ(vxt::read_rec<GSH>(list_of(doc)).stype, RK_XMD);
    // The single block counted below shows that this second call added none.
    EXPECT_EQ(dnf_create(0), 0);  // the current document, which has one already
    const auto found = blocks(doc);
    ASSERT_EQ(found.size(), 1u);
    const int32_t h = found[0];
    EXPECT_EQ(bytes_of(h).size(), DNF_SIZE);
    const XMD x = vxt::read_rec<XMD>(h);
    // Compares the id's bytes in memory order, which a numeric comparison would not pin down.
    EXPECT_EQ(std::memcmp(&x.id, "DINF", 4), 0);
    EXPECT_EQ(x.xid, 0);
    EXPECT_EQ(x.vnum, 0x100);
    EXPECT_EQ(x.ctype, 5);
    const DOCINF d = info_of(h);
    EXPECT_EQ(d.creator, user());
    EXPECT_EQ(d.modifier, user());
    EXPECT_STREQ(d.title, "");
    // The "?" makes a call that leaves the buffer untouched fail the comparison; the later tests
    // do the same.
    char creator[80] = "?";
    EXPECT_EQ(dnf_doccreator(doc, creator), 0);
    EXPECT_EQ(creator, user());
}

TEST_F(DocInfo, SavingByAnotherUserChangesOnlyTheModifier)
{
    const int32_t doc = open_doc();
    ASSERT_EQ(dnf_create(doc), 0);
    const int32_t h = blocks(doc)[0];
    // Both fields get a foreign name, so a stamp on the wrong one would show.
    put(h, offsetof(DOCINF, creator), "someone else");
    put(h, offsetof(DOCINF, modifier), "someone else");
    ASSERT_EQ(dnf_update(doc), 0);
    const DOCINF d = info_of(h);
    EXPECT_STREQ(d.creator, "someone else");
    EXPECT_EQ(d.modifier, user());
    EXPECT_EQ(blocks(doc).size(), 1u);
}

// The file shows as its Linux path; the document keeps its name in the program's form.
TEST_F(DocInfo, TheDialogShowsTheFileAsItsLinuxPath)
{
    const int32_t doc = open_doc("Z:\\srv\\docs\\brochure.vdk");
    std::string shown;
    on_dialog = [&](HWND dlg) {
        shown = text_of(dlg, IDC_DNF_FILENAME);
        vxwin_dialog_press(dlg, IDCANCEL_DOCINFO);
    };
    EXPECT_EQ(dnf_edit(0), 0);
    EXPECT_EQ(shown, "/srv/docs/brochure.vdk");
    // With no title entered the file name is returned, here still with its drive letter and
    // backslashes.
    EXPECT_EQ(title(doc), "Z:\\srv\\docs\\brochure.vdk");
}

TEST_F(DocInfo, TitleIsTheFileNameUntilOneIsEntered)
{
    const int32_t doc = open_doc("brochure.vdk");
    EXPECT_EQ(title(doc), "brochure.vdk");
    char creator[80] = "?";
    EXPECT_EQ(dnf_doccreator(doc, creator), 0);
    EXPECT_STREQ(creator, "");

    // Cancel keeps what was there; OK keeps the typed title and project only.
    std::string shown[8];
    // Cancel has to come first: after OK the document has a title, and the file name would no
    // longer be returned.
    for (int button : {IDCANCEL_DOCINFO, IDOK_DOCINFO}) {
        on_dialog = [&](HWND dlg) {
            // The control ids index the array directly, so they must stay below 8. The second
            // round overwrites the first, so the checks after the loop see what the OK dialog
            // showed before anything was typed.
            for (int id = IDC_DNF_FILENAME; id <= IDC_DNF_MODIFIER; ++id)
                shown[id] = text_of(dlg, id);
            EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDC_DNF_TITLE);
            SetDlgItemTextA(dlg, IDC_DNF_TITLE, "Spring Brochure");
            SetDlgItemTextA(dlg, IDC_DNF_PROJECT, "Garden Centre");
            // Typed only to be ignored: the stored creator is checked against the user at the end.
            SetDlgItemTextA(dlg, IDC_DNF_CREATOR, "forged");
            vxwin_dialog_press(dlg, button);
        };
        EXPECT_EQ(dnf_edit(0), 0);
        EXPECT_EQ(title(doc), button == IDOK_DOCINFO ? "Spring Brochure" : "brochure.vdk");
    }
    EXPECT_EQ(shown[IDC_DNF_FILENAME], "brochure.vdk");
    EXPECT_EQ(shown[IDC_DNF_CREATOR], user());
    EXPECT_EQ(shown[IDC_DNF_MODIFIER], user());
    EXPECT_NE(shown[IDC_DNF_CDATE].find(", "), std::string::npos) << shown[IDC_DNF_CDATE];
    const DOCINF d = info_of(blocks(doc)[0]);
    EXPECT_STREQ(d.project, "Garden Centre");
    EXPECT_EQ(d.creator, user());
}

TEST_F(DocInfo, ALongTitleIsCutToItsField)
{
    const int32_t doc = open_doc();
    // Of 120 characters 79 are kept, leaving the last byte of the 80-byte field for the
    // terminator.
    const std::string long_title(120, 'T');
    on_dialog = [&](HWND dlg) {
        SetDlgItemTextA(dlg, IDC_DNF_TITLE, long_title.c_str());
        vxwin_dialog_press(dlg, IDOK_DOCINFO);
    };
    ASSERT_EQ(dnf_edit(doc), 0);
    EXPECT_EQ(title(doc), long_title.substr(0, 79));
}

TEST_F(DocInfo, WithoutADocumentNothingOpens)
{
    // Set only by the dialog hook, so it shows that the refusal came before a dialog was made.
    bool opened = false;
    on_dialog = [&](HWND) { opened = true; };
    EXPECT_EQ(dnf_edit(0), DSM_ENOTFOUND);
    EXPECT_EQ(dnf_create(0), DSM_ENOTFOUND);
    EXPECT_FALSE(opened);
}

TEST_F(DocInfo, DamagedBlocksAreNotRead)
{
    const int32_t doc = open_doc("plain.vdk");
    ASSERT_EQ(dnf_create(doc), 0);
    const int32_t h = blocks(doc)[0];
    // A title running to the end of its field, then a block cut short.
    ASSERT_EQ(emm_put(h, sizeof(XMD), 80, std::string(80, 'A').data()), 0);
    // The 80 letters leave no terminator in the field, so the title is refused as a whole and the
    // file name returned instead of a cut-off text.
    EXPECT_EQ(title(doc), "plain.vdk");
    // The terminator after "Fine" makes the field readable again, although old letters remain
    // behind it.
    put(h, offsetof(DOCINF, title), "Fine");
    // The 100 bytes left still hold the whole 80-byte title, yet a block below full size is not
    // read at all, so the creator comes back empty too.
    ASSERT_GE(emm_resz(h, sizeof(XMD) + 100, nullptr), 0);
    EXPECT_EQ(title(doc), "plain.vdk");
    char creator[80] = "?";
    EXPECT_EQ(dnf_doccreator(doc, creator), 0);
    EXPECT_STREQ(creator, "");

    // Stamping makes it whole again, keeping what it held.
    ASSERT_EQ(dnf_update(doc), 0);
    // The block has grown back to full size under the same handle, and the title that survived the
    // cut is readable again.
    EXPECT_EQ(bytes_of(h).size(), DNF_SIZE);
    EXPECT_EQ(title(doc), "Fine");
    EXPECT_EQ(info_of(h).modifier, user());
}

TEST_F(DocInfo, KeptInTheSavedDocument)
{
    const int32_t doc = open_doc();
    ASSERT_EQ(dnf_create(doc), 0);
    put(blocks(doc)[0], offsetof(DOCINF, title), "Saved Title");
    put(blocks(doc)[0], offsetof(DOCINF, project), "Archive");
    vxtest::TempDir dir;
    const std::string path = (dir / "saved.vdk").string();
    const uint32_t kVdk = dsm_tag(" VDK");
    ASSERT_EQ(dsm_xsave(path.c_str(), kVdk, doc), 0);
    int32_t loaded = 0;
    ASSERT_EQ(dsm_xload(path.c_str(), kVdk, &loaded), 0);
    // Bit 1 is set on both sides because handles of one block may differ in it. The loaded
    // document must be another one, or the checks below would only read the original still in
    // memory.
    ASSERT_NE(loaded | 2, doc | 2);
    EXPECT_EQ(title(loaded), "Saved Title");
    const auto found = blocks(loaded);
    // Loading brings back the one saved block and adds no second.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_STREQ(info_of(found[0]).project, "Archive");
    EXPECT_EQ(info_of(found[0]).creator, user());
}

}  // namespace
