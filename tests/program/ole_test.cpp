// OLE objects made elsewhere in a document, the program started with its staged setup: two
// Rirorozo frames holding objects (one with a metafile picture, one with a DIB, written to the OLE 1
// layout by the tests' writer) show their pictures, save back unchanged and reopen; the "OLE" box
// sizes a frame to its object, converts one to a bitmap frame (refusing 1201 dpi first), and its
// Insert and Edit say that no server is there.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dialogsteps.h"
#include "oleuser.h"

namespace {

using program::Program;
using namespace oleuser;

// The fixture adds nothing to UserTest. What the tests use of it is dir, the folder that takes the
// saved documents, the PDFs and the page pictures.
class OleFrames : public program::UserTest {};

// Works as a round trip: save, search the file for both object streams, close, load, compare the
// window with a stored picture, then save under a second name and search again. Every search uses
// the stream the object was made from, so the second file is held to the original bytes and not
// merely to the first file.
TEST_F(OleFrames, ObjectsMadeElsewhereShowAndSaveBackUnchanged)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(""), 0);
        ASSERT_GT(program::modnum(kOle), 0) << "ole.vxm loaded";
        program::command(p, 18);  // New Document
        // The two frames share a left edge but not an area: the first covers 15 to 45 mm down the
        // page, the second 55 to 75 mm, so both pictures can be seen whole.
        ole_frame(dir.path(), 15 * kMm, 15 * kMm, 60 * kMm, 30 * kMm, metafile_object(), "Sketch Pad");
        ole_frame(dir.path(), 15 * kMm, 55 * kMm, 40 * kMm, 20 * kMm, dib_object(), "Paint Brush");
        const std::filesystem::path first = dir / "objects.vdk", second = dir / "again.vdk";
        ASSERT_EQ(dem_save(const_cast<char*>(first.c_str()), FT_DOCUMENT, pgm_gchdoc(), nullptr), 0);
        const std::string saved = file_bytes(first);
        EXPECT_TRUE(holds_stream(saved, metafile_object()));
        EXPECT_TRUE(holds_stream(saved, dib_object()));

        program::Answers answers;
        // The answer is queued before the command because Close may ask about the document. The
        // seen() call after it drops whatever titles came up, so the check after loading covers
        // the loading alone.
        answers.then(program::or_else(2));
        program::command(p, 22);  // Close
        answers.seen();
        ASSERT_EQ(dem_loaddoc(first.c_str()), 0);
        show_page(p);
        // A load that failed for either object would raise a "Load OLE Object" alert, and its
        // title would appear in this list.
        EXPECT_EQ(answers.seen(), std::vector<std::string>{}) << "both objects loaded";
        HWND doc = program::doc_window();
        InvalidateRect(doc, nullptr, TRUE);
        p.pump();
        program::shot("ole-frames");
        kwin::expect_picture(doc, "ole_frames", {RECT{20, 3, 600, 20}});  // the caption names the folder

        ASSERT_EQ(dem_save(const_cast<char*>(second.c_str()), FT_DOCUMENT, pgm_gchdoc(), nullptr), 0);
        const std::string again = file_bytes(second);
        EXPECT_TRUE(holds_stream(again, metafile_object())) << "saved back byte for byte";
        EXPECT_TRUE(holds_stream(again, dib_object()));
    });
}

TEST_F(OleFrames, TheBoxSizesConvertsAndSaysThatNoServerIsThere)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(""), 0);
        program::command(p, 18);  // New Document
        // The frame starts as 30 x 30 mm around a 60 x 30 mm object, so Ideal Size has a width to
        // change while the height must stay.
        const int32_t mf = ole_frame(dir.path(), 15 * kMm, 15 * kMm, 30 * kMm, 30 * kMm, metafile_object(), "Sketch Pad");
        show_page(p);
        program::click_slot(p, kOle);
        uint32_t shown = 0;
        program::top_box(&shown);
        ASSERT_EQ(shown, kOle) << "the OLE box";
        program::shot("ole-box");
        select_only(mf);
        program::Answers answers;

        // Ideal Size: the object's 60 x 30 mm.
        program::click_box(p, 37 + 18, 245 + 18);
        // The header is read afresh after the click. The same h is later changed and written back
        // for the conversion, so it must hold the frame's current data.
        FRH h{};
        ASSERT_EQ(emm_get(mf, 0, sizeof h, &h), 0);
        EXPECT_EQ(h.width, 60u * kMm);
        EXPECT_EQ(h.height, 30u * kMm);

        // Insert and Edit change nothing and say why.
        answers.then(program::press(1)).then(program::press(1));
        program::click_box(p, 18, 208 + 18);
        program::click_box(p, 37 + 18, 208 + 18);
        EXPECT_EQ(answers.seen(), (std::vector<std::string>{"Insert OLE Object", "Edit OLE Object"}));
        // The frame must still belong to the OLE module after both refusals; a changed handler
        // would mean that one of the buttons had altered it.
        UIF u{};
        int32_t huif = 0;
        ASSERT_EQ(dom_frdata(mf, &huif), 0);
        ASSERT_EQ(emm_get(huif, 0, sizeof u, &u), 0);
        EXPECT_EQ(uint32_t(u.handler), kOle);

        // Convert to Bitmap of a 2 x 1 inch frame: 1201 dpi refused, then the values kept (100).
        h.width = 508000;
        // With 254000 units to the inch, 508000 x 254000 is 2 x 1 inches. At the 100 dpi kept
        // after the refusal this makes the 200 x 100 pixels checked below.
        h.height = 254000;
        ASSERT_EQ(emm_put(mf, 0, sizeof h, &h), 0);
        // Shared by the two answers that follow: the first stores the dialog's window here, the
        // second needs it while the alert is in front. Both capture it by reference and run during
        // the click below, while it is still in scope.
        HWND convert = nullptr;
        answers.then([&](HWND d) {
            convert = d;
            // Only field 101 gets the refused value; 102 keeps what the dialog put there. Pressing
            // OK then brings up the alert that the second answer handles.
            SetDlgItemTextA(d, 101, "1201");
            vxwin_dialog_press(d, IDOK);
        });
        // The alert answered; a moment later the fields are read and OK pressed again.
        static std::string kept;
        // The fields cannot be read here, as the dialog has yet to get control back from its
        // alert. A timer on the dialog's own window does it half a second later. Its callback
        // captures nothing, since it has to convert to a plain function pointer, and that is why
        // the text it collects is static.
        answers.then([&](HWND d) {
            vxwin_dialog_press(d, IDOK);
            SetTimer(convert, 7, 500, [](HWND h, UINT, UINT_PTR id, DWORD) {
                // A timer set with SetTimer repeats until it is killed, so it goes first;
                // otherwise OK could be pressed a second time.
                KillTimer(h, id);
                char x[16] = "", y[16] = "";
                GetDlgItemTextA(h, 101, x, sizeof x);
                GetDlgItemTextA(h, 102, y, sizeof y);
                kept = std::string(x) + " " + y;
                vxwin_dialog_press(h, IDOK);
            });
        });
        program::click_box(p, 18, 245 + 18);
        EXPECT_EQ(answers.seen(), (std::vector<std::string>{"Convert to Bitmap", "Resolution Too High"}));
        EXPECT_TRUE(answers.all_used());
        EXPECT_EQ(kept, "100 100") << "the refused values gave way to the previous ones";
        uint8_t type = 0;
        ASSERT_EQ(dom_frtype(mf, &type, nullptr, nullptr), 0);
        ASSERT_EQ(type, RK_BMH) << "a raster graphic frame now";
        int32_t pic = 0;
        ASSERT_EQ(dom_frdata(mf, &pic), 0);
        int16_t esize = 0;
        uint32_t w = 0, ht = 0;
        ASSERT_EQ(pic_info(pic, &esize, nullptr, &w, &ht), 0);
        EXPECT_EQ(w, 200u);
        EXPECT_EQ(ht, 100u);
        EXPECT_EQ(esize, 3);
        int32_t part = 0;
        // The handle of the pixel block is stored directly behind the BMH header; the pixels
        // themselves follow that block's BMP header.
        ASSERT_EQ(emm_get(pic, sizeof(BMH), 4, &part), 0);
        uint8_t px[4] = {};
        // Pixels are 4 bytes each, 200 to a row. Row 50, column 50 is pixel 50 * 200 + 50 = 10050,
        // which starts 40200 bytes behind the header, in the left half of the picture.
        ASSERT_EQ(emm_get(part, uint32_t(sizeof(BMP) + (50 * 200 + 50) * 4), 4, px), 0);
        EXPECT_EQ(std::vector<uint8_t>(px, px + 4), (std::vector<uint8_t>{0, 220, 0, 0})) << "{0, r, g, b}";
        // The same row at column 150, in the right half. The two halves differ in colour, so a
        // picture that was mirrored or had its channels swapped would fail.
        ASSERT_EQ(emm_get(part, uint32_t(sizeof(BMP) + (50 * 200 + 150) * 4), 4, px), 0);
        EXPECT_EQ(std::vector<uint8_t>(px, px + 4), (std::vector<uint8_t>{0, 0, 0, 200}));
        program::shot("ole-converted");

        // Delete asks first; Cancel keeps the object, Yes leaves an empty OLE frame.
        const int32_t g = ole_frame(dir.path(), 15 * kMm, 90 * kMm, 30 * kMm, 30 * kMm, metafile_object(), "Sketch Pad");
        select_only(g);
        // One answer for each of the two clicks on Delete: the first click meets Cancel, the
        // second Yes.
        answers.then(program::press(2)).then(program::press(1));
        program::click_box(p, 74 + 18, 245 + 18);
        uint32_t size = 0;
        ASSERT_EQ(emm_size(data_of(g), &size), 0);
        EXPECT_EQ(size, sizeof(ole::OLEFRAME)) << "kept after Cancel";
        program::click_box(p, 74 + 18, 245 + 18);
        EXPECT_EQ(answers.seen(), (std::vector<std::string>{"Delete OLE Object", "Delete OLE Object"}));
        ASSERT_EQ(emm_size(data_of(g), &size), 0);
        // After Yes the data shrinks from a whole OLEFRAME to the bare UIF header, whose handler
        // and lowest flag are cleared as well.
        EXPECT_EQ(size, sizeof(UIF));
        ASSERT_EQ(emm_get(data_of(g), 0, sizeof u, &u), 0);
        EXPECT_EQ(u.handler, 0);
        EXPECT_EQ(u.flags & 1, 0u);
    });
}

// An object the library cannot read is reported as damaged, kept as stored and saved back as it
// came; closed, its document leaves no registration behind.
TEST_F(OleFrames, AnObjectThatCannotBeReadIsKeptAsStored)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(""), 0);
        program::command(p, 18);  // New Document
        std::vector<uint8_t> bad = metafile_object();
        bad[4] = 9;  // no format of objects
        program::Answers answers;
        std::string said;
        // The message is copied out before the button is pressed, while the alert and its text
        // control still exist.
        answers.then([&said](HWND d) {
            said = program::text_of(d, 100);
            vxwin_dialog_press(d, 1);
        });
        const int32_t f = ole_frame(dir.path(), 15 * kMm, 15 * kMm, 60 * kMm, 30 * kMm, bad, "Sketch Pad");
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"Load OLE Object"});
        EXPECT_EQ(said, "The OLE object cannot be loaded because its data is damaged. It is kept as stored.");
        // Taken after the failed load, so it is the state the failure left behind that has to
        // survive saving and reopening.
        std::vector<uint8_t> before(sizeof(ole::OLEFRAME)), after(sizeof(ole::OLEFRAME));
        ASSERT_EQ(emm_get(data_of(f), 0, uint32_t(before.size()), before.data()), 0);
        const std::filesystem::path first = dir / "kept.vdk", second = dir / "kept2.vdk";
        ASSERT_EQ(dem_save(const_cast<char*>(first.c_str()), FT_DOCUMENT, pgm_gchdoc(), nullptr), 0);
        EXPECT_TRUE(holds_stream(file_bytes(first), bad));

        answers.then(program::or_else(2));
        program::command(p, 22);  // Close
        answers.seen();
        // The reopened document holds the same damaged object, so loading raises the alert again
        // and needs an answer waiting for it.
        answers.then(program::press(1));
        ASSERT_EQ(dem_loaddoc(first.c_str()), 0) << "the document opens";
        p.pump();
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"Load OLE Object"});
        const std::vector<int32_t> frames = program::page_frames();
        ASSERT_FALSE(frames.empty());
        // The page also holds frames of the document itself; the OLE frame was added after them
        // and is taken from the end of the list. The comparison that follows leaves out the first
        // 8 bytes of its data.
        ASSERT_EQ(emm_get(data_of(frames.back()), 0, uint32_t(after.size()), after.data()), 0);
        EXPECT_TRUE(std::equal(before.begin() + 8, before.end(), after.begin() + 8)) << "the frame's data as stored";
        ASSERT_EQ(dem_save(const_cast<char*>(second.c_str()), FT_DOCUMENT, pgm_gchdoc(), nullptr), 0);
        EXPECT_TRUE(holds_stream(file_bytes(second), bad)) << "saved back as it came";
        answers.then(program::or_else(2));
        program::command(p, 22);  // Close
        answers.seen();
        const auto saved = reinterpret_cast<decltype(&OleSavedClientDoc)>(
            GetProcAddress(LoadLibraryA("OLECLI32.DLL"), "OleSavedClientDoc"));
        ASSERT_NE(saved, nullptr);
        // Handles are tried one by one from 1 to 63. Any result but OLE_OK means that the number
        // names no registered document.
        for (LHCLIENTDOC h = 1; h < 64; ++h)
            EXPECT_NE(saved(h), OLE_OK) << "document " << h << " is still registered";
    });
}

// Counts how often stream occurs in hay. The search resumes one byte after each hit, so
// overlapping occurrences count too. The stream must not be empty: an empty one is found at every
// position.
size_t count_of(const std::string& hay, const std::vector<uint8_t>& stream)
{
    const std::string needle(stream.begin(), stream.end());
    size_t n = 0;
    for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1))
        ++n;
    return n;
}

// The clipboard's text, or an empty string when the clipboard cannot be opened or holds no text.
// The handle still belongs to the clipboard, so it is unlocked but not freed.
std::string clipboard_text()
{
    std::string s;
    if (OpenClipboard(nullptr)) {
        if (HANDLE h = GetClipboardData(CF_TEXT)) {
            s = static_cast<const char*>(GlobalLock(h));
            GlobalUnlock(h);
        }
        CloseClipboard();
    }
    return s;
}

// Copies and deletions as the frame module makes them. The library numbers the client documents
// it registers from 1, so whether the document is still registered can be asked of it.
TEST_F(OleFrames, CopiesKeepTheClipboardAndTheLastDeletionRevokesTheDocument)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(""), 0);
        program::command(p, 18);  // New Document
        // The frame comes first: GetModuleHandleA finds only a library that is already loaded, and
        // making the object is what registers document 1.
        const int32_t a = ole_frame(dir.path(), 15 * kMm, 15 * kMm, 60 * kMm, 30 * kMm, metafile_object(), "Sketch Pad");
        HMODULE lib = GetModuleHandleA("OLECLI32.DLL");
        ASSERT_NE(lib, nullptr) << "bound by the module";
        auto saved = reinterpret_cast<decltype(&OleSavedClientDoc)>(GetProcAddress(lib, "OleSavedClientDoc"));
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(saved(1), OLE_OK);

        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        // Five bytes hold "kept" and its terminating zero, which clipboard_text relies on. After
        // SetClipboardData the block belongs to the clipboard and must not be freed here.
        HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 5);
        std::memcpy(GlobalLock(text), "kept", 5);
        GlobalUnlock(text);
        SetClipboardData(CF_TEXT, text);
        CloseClipboard();

        int32_t sub = 0, b = 0;
        ASSERT_EQ(pgm_ghpgh(PGM_OWNMODE, 0, -1, nullptr, &sub), 0);
        // The copy is a loose object until dsm_link puts it on the page. Only then is it saved
        // with the document, which the count of two streams below depends on.
        ASSERT_GE(dsm_ocopy(a, &b, nullptr, CPT_PHYSICAL), 0);
        ASSERT_GE(dsm_link(b, sub), 0);
        EXPECT_EQ(clipboard_text(), "kept") << "the copy went through memory";
        ole::OLEITEM ia{}, ib{};
        ASSERT_EQ(emm_get(data_of(a), sizeof(UIF), sizeof ia, &ia), 0);
        ASSERT_EQ(emm_get(data_of(b), sizeof(UIF), sizeof ib, &ib), 0);
        EXPECT_EQ(ib.empty, 0);
        EXPECT_STRNE(ia.objname, ib.objname) << "a name of its own";
        const std::filesystem::path file = dir / "copies.vdk";
        ASSERT_EQ(dem_save(const_cast<char*>(file.c_str()), FT_DOCUMENT, pgm_gchdoc(), nullptr), 0);
        EXPECT_EQ(count_of(file_bytes(file), metafile_object()), 2u) << "the copy saves its own object";

        // Deleting both frames: the last object revokes the client document.
        ASSERT_GE(dsm_unlink(a, sub), 0);
        ASSERT_GE(dsm_odelete(a), 0);
        // The copy still uses the document after the original is gone, so deleting the first of
        // the two frames must not revoke it.
        EXPECT_EQ(saved(1), OLE_OK);
        ASSERT_GE(dsm_unlink(b, sub), 0);
        ASSERT_GE(dsm_odelete(b), 0);
        EXPECT_EQ(saved(1), OLE_ERROR_HANDLE) << "revoked";

        // A copy onto itself only counts: deleting the frame leaves the document registered.
        const int32_t c = ole_frame(dir.path(), 15 * kMm, 15 * kMm, 60 * kMm, 30 * kMm, metafile_object(), "Sketch Pad");
        // The new object registers a client document again, and it gets the next number, 2,
        // instead of the revoked 1.
        EXPECT_EQ(saved(2), OLE_OK);
        std::vector<uint8_t> before(sizeof(ole::OLEFRAME)), after(sizeof(ole::OLEFRAME));
        ASSERT_EQ(emm_get(data_of(c), 0, uint32_t(before.size()), before.data()), 0);
        // Source and target are the same data, so nothing is to be rewritten. The count goes from
        // 1 to 2, and the deletion below brings it back to 1, which keeps document 2 registered.
        MXFP_UN_COPY same{data_of(c), data_of(c), 0};
        EXPECT_EQ(xmd_xfunc(kOle, XFN_UN_COPY, &same), 0);
        ASSERT_EQ(emm_get(data_of(c), 0, uint32_t(after.size()), after.data()), 0);
        EXPECT_EQ(after, before);
        ASSERT_GE(dsm_unlink(c, sub), 0);
        ASSERT_GE(dsm_odelete(c), 0);
        EXPECT_EQ(saved(2), OLE_OK) << "one object still counted";
    });
}

// A frame another module owns is left alone.
TEST_F(OleFrames, AFrameOfAnotherModuleIsNotTouched)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(""), 0);
        program::command(p, 18);  // New Document
        const int32_t f = ole_frame(dir.path(), 15 * kMm, 15 * kMm, 60 * kMm, 30 * kMm, metafile_object(), "Sketch Pad");
        UIF u{};
        ASSERT_EQ(emm_get(data_of(f), 0, sizeof u, &u), 0);
        // Only the owner changes; the OLE item behind the header stays intact. The frame therefore
        // differs from a usable OLE frame in nothing but its handler.
        u.handler = int32_t(vx_fourcc("XTST"));
        ASSERT_EQ(emm_put(data_of(f), 0, sizeof u, &u), 0);
        // The snapshot is taken after the handler was replaced, so the comparison at the end shows
        // what the three buttons did and not this preparation.
        std::vector<uint8_t> before(sizeof(ole::OLEFRAME)), after(sizeof(ole::OLEFRAME));
        ASSERT_EQ(emm_get(data_of(f), 0, uint32_t(before.size()), before.data()), 0);
        show_page(p);
        program::click_slot(p, kOle);
        select_only(f);
        program::Answers answers;
        for (int i = 0; i < 3; ++i)
            answers.then(program::press(1));
        program::click_box(p, 37 + 18, 245 + 18);  // Ideal Size
        program::click_box(p, 18, 245 + 18);       // Convert to Bitmap
        program::click_box(p, 74 + 18, 245 + 18);  // Delete
        EXPECT_EQ(answers.seen(), (std::vector<std::string>{"Frame in Use", "Frame in Use", "Frame in Use"}));
        ASSERT_EQ(emm_get(data_of(f), 0, uint32_t(after.size()), after.data()), 0);
        EXPECT_EQ(after, before);
        FRH h{};
        ASSERT_EQ(emm_get(f, 0, sizeof h, &h), 0);
        EXPECT_EQ(h.width, 60u * kMm);
    });
}

// Printing at a resolution the output buffer cannot hold asks once for each frame: Skip leaves
// the frames out, Truncate prints them at the resolution that fits.
TEST_F(OleFrames, PrintingBeyondTheBufferAsksOncePerFrame)
{
    if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "pdftoppm is not installed";
    vxtest::in_own_process([&] {
        HKEY k = nullptr;
        // The limit is written before the program starts, so it is in place whenever the module
        // reads it.
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\NRV\\Velmora\\ole", 0, nullptr, 0, KEY_WRITE, nullptr, &k,
                                  nullptr),
                  ERROR_SUCCESS);
        const DWORD small = 200000;  // 300 dpi over 120 x 40 mm would need 2680000 bytes
        RegSetValueExA(k, "maxImageSize", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&small), sizeof small);
        RegCloseKey(k);
        Program p;
        ASSERT_EQ(p.open(""), 0);
        program::command(p, 18);  // New Document
        // The frames cover 15 to 55 mm and 60 to 100 mm down the page. Two of them are needed to
        // show that the question comes once for each frame and not once for the whole job.
        for (int32_t y : {15, 60}) {
            const int32_t f = ole_frame(dir.path(), 15 * kMm, y * kMm, 120 * kMm, 40 * kMm, metafile_object(), "Sketch Pad");
            ole::OLEITEM it{};
            ASSERT_EQ(emm_get(data_of(f), sizeof(UIF), sizeof it, &it), 0);
            it.ures = 300;
            ASSERT_EQ(emm_put(data_of(f), sizeof(UIF), sizeof it, &it), 0);
        }
        // Prints the document to pdf, answers both questions with button (2 is Skip, 1 is
        // Truncate) and returns the number of page pixels that are not white. Its checks are
        // EXPECT ones because ASSERT would need a function returning void.
        auto print = [&](const std::filesystem::path& pdf, int button) {
            program::Answers answers;
            answers.then(program::type_name(vxwin::path_from_native(pdf.string())));
            answers.then(program::press(button)).then(program::press(button));
            // The steps work the print dialog in order: the printer, the first tab, all pages on
            // that tab, then Print. The file name and the two OLE questions come up afterwards and
            // are met by the queued answers.
            program::command_with_steps(p, 28, {
                program::choose_printer("Print to PDF"),
                [](HWND dlg) { program::choose_tab(dlg, 0); },
                [](HWND dlg) {
                    vxwin_input_click(program::centre(GetDlgItem(program::tab_page(dlg), program::kAllPages)), VK_LBUTTON);
                },
                [](HWND dlg) { vxwin_input_click(program::centre(GetDlgItem(dlg, program::kPrintButton)), VK_LBUTTON); },
            });
            EXPECT_EQ(answers.seen(), (std::vector<std::string>{"Print to PDF", "Print OLE Object", "Print OLE Object"}));
            const std::string png = (dir / "page").string();
            // With -singlefile the output is named page.png without a page number. The second
            // print overwrites the picture of the first, which has been counted by then.
            EXPECT_EQ(std::system(("pdftoppm -r 20 -png -singlefile '" + pdf.string() + "' '" + png + "'").c_str()), 0);
            int w = 0, h = 0;
            std::vector<uint32_t> px;
            EXPECT_TRUE(kwin::read_png(png + ".png", w, h, px));
            int ink = 0;
            // The top byte is masked off, so only the colour decides whether a pixel counts as
            // ink.
            for (uint32_t c : px)
                ink += (c & 0xFFFFFF) != 0xFFFFFF;
            return ink;
        };
        EXPECT_EQ(print(dir / "skipped.pdf", 2), 0) << "Skip leaves the page blank";
        // At 20 dpi a 120 x 40 mm frame is about 94 x 31 pixels, nearly 3000 for each frame, so
        // 200 is a low bar that a blank page still misses.
        EXPECT_GT(print(dir / "truncated.pdf", 1), 200) << "Truncate prints both frames";
    });
}

}  // namespace
