// The OLE module when the OLE library offers none of its functions (the test program finds a
// library of that name beside it, before the staged one): a document's object is kept as stored,
// and every command of the box fails with its message and nothing else.

#include <string>
#include <vector>

#include "oleuser.h"

namespace {

using program::Program;
using namespace oleuser;

class OleWithoutLibrary : public program::UserTest {};

TEST_F(OleWithoutLibrary, EveryCommandFailsCleanly)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(""), 0);
        program::command(p, 18);  // New Document
        program::Answers answers;
        answers.then(program::press(1));
        const int32_t f = ole_frame(dir.path(), 15 * kMm, 15 * kMm, 30 * kMm, 30 * kMm, metafile_object(), "Sketch Pad");
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"Load OLE Object"});
        ASSERT_NE(GetProcAddress(GetModuleHandleA("OLECLI32.DLL"), "olenone_present"), nullptr);
        show_page(p);
        InvalidateRect(program::doc_window(), nullptr, TRUE);
        p.pump();  // drawn without its object
        const std::filesystem::path file = dir / "kept.vdk";
        ASSERT_EQ(dem_save(const_cast<char*>(file.c_str()), FT_DOCUMENT, pgm_gchdoc(), nullptr), 0);
        EXPECT_TRUE(holds_stream(file_bytes(file), metafile_object())) << "kept as stored";

        program::click_slot(p, kOle);
        select_only(f);
        answers.then(program::press(1)).then(program::press(1)).then(program::press(2));
        answers.then(program::press(1)).then(program::press(1));
        program::click_box(p, 18, 208 + 18);       // Insert
        program::click_box(p, 37 + 18, 208 + 18);  // Edit
        program::click_box(p, 74 + 18, 208 + 18);  // Information
        program::click_box(p, 18, 245 + 18);       // Convert to Bitmap
        program::click_box(p, 37 + 18, 245 + 18);  // Ideal Size: nothing to measure
        EXPECT_EQ(answers.seen(), (std::vector<std::string>{"Insert OLE Object", "Edit OLE Object", "OLE Object Information",
                                                            "Convert to Bitmap", "Conversion Error"}));
        FRH h{};
        ASSERT_EQ(emm_get(f, 0, sizeof h, &h), 0);
        EXPECT_EQ(h.width, 30u * kMm);
        uint8_t type = 0;
        ASSERT_EQ(dom_frtype(f, &type, nullptr, nullptr), 0);
        EXPECT_EQ(type, RK_UIF) << "still an OLE frame";
        EXPECT_TRUE(answers.all_used());
    });
}

}  // namespace
