// Documents that version 1.10 saved and documents written on a platform of the other byte order,
// opened as a user opens them, through File > Open, with the converter loaded by the setup: each
// opens as a document of its own, and its first page shows what was saved.

#include <string>
#include <vector>

#include "../../modules/exchange/tests/bigendian.h"
#include "../../modules/exchange/tests/v110.h"
#include "interact/tests/appwin.h"
#include "user.h"
#include "vxk/docfile.h"
#include "vxk/document.h"
#include "vxk/files.h"
#include "vxk/events.h"
#include "vxk/frames.h"
#include "vxk/fsel.h"
#include "vxk/memory.h"
#include "vxk/params.h"
#include "vxk/store.h"
#include "vxk/tree.h"
#include "vxwin/path.h"

namespace {

using program::Answers;
using program::Program;

class OldFiles : public program::UserTest {
protected:
    // A document of a line, a raster area and a group on its first page, in the bytes this version
    // saves.
    std::string saved_bytes()
    {
        int32_t hdoc = 0;
        EXPECT_EQ(dom_crdoc(&hdoc, nullptr), 0);
        DOC d{};
        EXPECT_EQ(emm_get(hdoc, 0, sizeof d, &d), 0);
        int32_t page = 0, sub = 0;
        EXPECT_EQ(emm_get(d.lpglst, sizeof(GSL), 4, &page), 0);
        EXPECT_EQ(emm_get(page, sizeof(PGH), 4, &sub), 0);
        MMPB* mm = set_mmpb();
        const int16_t ftype = mm->ftype;
        const struct {
            int16_t kind;
            int32_t x, y, w, h;
        } frames[] = {{3, 200000, 300000, 1200000, 0}, {4, 300000, 500000, 900000, 600000}, {6, 400000, 1300000, 500000, 400000}};
        for (const auto& f : frames) {
            mm->ftype = f.kind;
            int32_t h = 0;
            EXPECT_EQ(dom_crframe(&h, f.x, f.y, f.w, f.h, nullptr), 0);
            EXPECT_EQ(dsm_link(h, sub), 0);
        }
        mm->ftype = ftype;
        EXPECT_EQ(dsm_lstnum(sub, &frames_), 0);
        const std::string path = (dir / "NOW.VDK").string();
        char buf[FIM_PATHLEN];
        std::snprintf(buf, sizeof buf, "%s", path.c_str());
        EXPECT_EQ(dem_save(buf, FT_DOCUMENT, hdoc, nullptr), 0);
        EXPECT_EQ(dsm_odelete(hdoc), 0);
        return vxtest::read_file(dir / "NOW.VDK");
    }
    uint32_t frames_ = 0;  // on the saved first page, the new document's own with them
};

TEST_F(OldFiles, OldAndOtherOrderDocumentsOpenThroughFileOpen)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(""), 0);  // the staged setup, as a fresh installation starts
        ASSERT_NE(evn_mfind(vx_fourcc("xDCN"), nullptr), 0) << "the staged setup loads the converter";
        const std::string now = saved_bytes();
        v110::Colour red;
        red.rfg[1] = 255;
        red.name = "Red";
        const struct {
            const char* file;
            std::string bytes;
            const char* picture;
        } cases[] = {
            {"OLD.VDK", v110::document(now, 19, 0, {red}), "oldfiles_v110"},
            {"BIG.VDK", bigendian::to_big_endian(now), "oldfiles_bigendian"},
        };
        Answers answers;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.file);
            vxtest::write_file(dir / c.file, c.bytes);
            answers.then(program::type_name((dir / c.file).string()));
            program::command(p, 19);
            EXPECT_EQ(answers.seen(), std::vector<std::string>{"Open Document"});
            char name[FSEL_PATHLEN] = "";
            ASSERT_EQ(dom_docname(pgm_gchdoc(), name), 0);
            EXPECT_EQ(std::string(vxwin::path_filename(name)), c.file);
            EXPECT_EQ(program::page_frames().size(), frames_);
            p.pump();
            // The caption names the file in the test's own folder.
            kwin::expect_picture(program::doc_window(), c.picture, {RECT{20, 3, 1090, 22}});
            program::command(p, 22);
        }
        EXPECT_TRUE(answers.all_used());
    });
}

}  // namespace
