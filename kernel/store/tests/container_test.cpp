// The container file: a document saved and loaded back object by object, the bytes of a small
// file, left-out kinds, backups, failed saves that keep the old file, and damaged, cut or
// foreign-order files that are refused without leaving blocks behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "vxtest/support.h"
#include "../../runtime/seam.h"
#include "doc_fixture.h"
#include "treecmp.h"
#include "vxk/container.h"
#include "vxk/files.h"

namespace fs = std::filesystem;

namespace {

using namespace vxt;

// The blocks alive in the memory manager.
int live_blocks()
{
    int n = 0;
    for (int32_t slot = 0; slot < 20000; ++slot)
        n += emm_size(slot * 4 | 3, nullptr) == 0;
    return n;
}

// Fails the write with this number (1: the next one).
int g_write_fail = 0, g_writes = 0;
bool count_writes() { return ++g_writes == g_write_fail; }

class ContainerTest : public DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        dir_ = tmp_.emplace().str();
        set_mmpb()->flags = 0;
    }
    void TearDown() override
    {
        vxk_seam::set_write_fault(nullptr);
        fs::remove_all(dir_);
        DocTest::TearDown();
    }
    std::string at(const std::string& name) const { return dir_ + "/" + name; }
    std::vector<std::string> files() const
    {
        std::vector<std::string> v;
        for (const auto& e : fs::directory_iterator(dir_))
            v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        return v;
    }
    std::optional<vxtest::TempDir> tmp_;
    std::string dir_;
};

const uint32_t kVdk = dsm_tag(" VDK");
const uint32_t kLut = dsm_tag(" LUT");

// A document of three pages with twenty frames: a picture shared by two frames, a chain of three
// text frames sharing their text, a vector group holding a text, a module frame whose module is
// not loaded, and line and raster-area frames.
struct Built {
    Doc d;
    std::vector<int32_t> frames;
    int32_t uif = 0;
};

Built build_document()
{
    Built b;
    b.d = make_doc();
    const int32_t master = make_master(-1, make_subpage(), make_layout(4));
    b.d.add_master(master);
    std::vector<int32_t> subs;
    for (int i = 0; i < 3; ++i) {
        subs.push_back(make_subpage());
        b.d.add_page(make_page(-1, master, subs.back()));
    }
    auto frame_on = [&](int i, uint8_t kind) {
        const int32_t f = make_frame(subs[i * 3 / 20], 1000 * i, 2000 * i, 5000 + i, 7000 + i, kind);
        b.frames.push_back(f);
        return f;
    };
    const int32_t pic = frame_on(0, RK_BMH);
    link(make(RK_BMP), data_of(pic));
    link(data_of(pic), frame_on(1, 0));
    const int32_t txt = make(RK_TXT);
    int32_t chain[3];
    for (int i = 0; i < 3; ++i) {
        chain[i] = frame_on(2 + i, RK_FTX);
        link(txt, data_of(chain[i]));
    }
    for (int i = 0; i < 3; ++i)
        edit<FTX>(data_of(chain[i]), [&](FTX& x) {
            x.pipe_ffrom = i > 0 ? chain[i - 1] : 0;
            x.pipe_fto = i < 2 ? chain[i + 1] : 0;
        });
    const int32_t ogr = data_of(frame_on(5, RK_OGR));
    uint32_t uses = 0;
    EXPECT_GE(dsm_alink(make(RK_TXT), ogr, &uses), 0);
    const std::string drawing = "\x04\x00 a packed vector object \xff\x00";
    uint32_t size = 0;
    emm_size(ogr, &size);
    EXPECT_EQ(emm_resz(ogr, size + static_cast<uint32_t>(drawing.size()), nullptr), 0);
    emm_put(ogr, size, static_cast<uint32_t>(drawing.size()), drawing.data());
    b.uif = data_of(frame_on(6, RK_UIF));
    edit<UIF>(b.uif, [](UIF& u) {
        u.handler = static_cast<int32_t>(vx_fourcc("TMOD"));
        u.flags = 1;
    });
    for (int i = 7; i < 20; ++i)
        frame_on(i, i % 2 ? RK_LIF : RK_RAF);
    return b;
}

TEST_F(ContainerTest, DocumentRoundTrip)
{
    const Built b = build_document();
    const std::string path = at("letter.vdk");
    ASSERT_EQ(dsm_xsave(path.c_str(), kVdk, b.d.doc), 0);
    int32_t loaded = 0;
    ASSERT_EQ(dsm_xload(path.c_str(), kVdk, &loaded), 0);
    Compare c;
    EXPECT_TRUE(c.same(b.d.doc, loaded));
    EXPECT_GE(c.objects(), 50u);
    EXPECT_EQ(read_rec<GSH>(loaded).own, 0);
    // Shared objects are shared again, owner lists and all.
    const int32_t pic0 = data_of(c.copy_of(b.frames[0])), pic1 = data_of(c.copy_of(b.frames[1]));
    EXPECT_EQ(pic0, pic1);
    EXPECT_EQ(read_rec<GSH>(read_rec<GSH>(pic0).own).type, RK_SBL);
    EXPECT_EQ(owners(pic0).size(), 2u);
    const FTX middle = read_rec<FTX>(data_of(c.copy_of(b.frames[3])));
    EXPECT_EQ(middle.pipe_ffrom, c.copy_of(b.frames[2]));
    EXPECT_EQ(middle.pipe_fto, c.copy_of(b.frames[4]));
    EXPECT_EQ(middle.text, read_rec<FTX>(data_of(c.copy_of(b.frames[2]))).text);
    EXPECT_EQ(file_bytes(path).substr(0, 16), "NRV VELMORA  VDK");
    EXPECT_EQ(files(), std::vector<std::string>{"letter.vdk"});
}

TEST_F(ContainerTest, BytesOfASmallFile)
{
    // A colour list with two entries, in a fresh memory manager.
    const int32_t list = make(RK_GSL, RK_FST);
    link(make(RK_FST), list);
    link(make(RK_FST), list);
    const std::string path = at("colours.lut");
    ASSERT_EQ(dsm_save(list, kLut, path.c_str(), nullptr, nullptr, 0), 0);
    const std::string golden = file_bytes(std::string(VX_TEST_DATA_DIR) + "/colours.lut");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(file_bytes(path), golden);

    // A root without children: header, one pair, the end of the table and one body.
    const int32_t lone = make(RK_RID);
    ASSERT_EQ(dsm_save(lone, kLut, path.c_str(), nullptr, nullptr, 0), 0);
    const std::string one = file_bytes(path);
    ASSERT_EQ(one.size(), 28u + 8 + 4 + sizeof(RID));
    EXPECT_EQ(get_u32(one, 28), static_cast<uint32_t>(lone));
    EXPECT_EQ(get_u32(one, 32), sizeof(RID));
    EXPECT_EQ(get_u32(one, 36), 0u);
    EXPECT_EQ(one.substr(40), bytes_of(lone));
}

TEST_F(ContainerTest, LeftOutKindsAndFonts)
{
    Built b = build_document();
    const int32_t fonts = make(RK_GSL, RK_FNT);
    link(fonts, b.d.doc);
    for (int i = 0; i < 2; ++i) {
        const int32_t f = make(RK_FNT);
        link(make(RK_BMH), f);
        link(f, fonts);
    }
    const std::string path = at("fonts.vdk");
    const uint8_t documents[] = {3, RK_FNT, RK_OCL, RK_OCA};
    for (const uint8_t* fotab : {documents, static_cast<const uint8_t*>(nullptr)}) {
        ASSERT_EQ(dsm_save(b.d.doc, kVdk, path.c_str(), fotab, nullptr, 0), 0);
        const std::string file = file_bytes(path);
        int fonts_listed = 0;
        for (size_t at = 28; get_u32(file, at); at += 8) {
            const int32_t old = static_cast<int32_t>(get_u32(file, at));
            if (read_rec<GSH>(old).type == RK_FNT) {
                ++fonts_listed;
                EXPECT_EQ(get_u32(file, at + 4), 0u);  // listed without body
            }
        }
        EXPECT_EQ(fonts_listed, fotab ? 0 : 2);
        const int before = live_blocks();
        int32_t loaded = 0;
        ASSERT_EQ(dsm_xload(path.c_str(), kVdk, &loaded), 0);
        const int32_t list = read_rec<DOC>(loaded).fntlst;
        EXPECT_EQ(read_rec<GSL>(list).nobj, 0u);
        dsm_odelete(loaded);
        EXPECT_EQ(live_blocks(), before);  // nothing below the fonts came along
    }
}

TEST_F(ContainerTest, Backups)
{
    const int32_t first = make(RK_RID), second = make(RK_LDF);
    struct Case {
        std::string name, backup;
    } cases[] = {{"doc.vdk", "doc.BAK"}, {"noext", "noext.BAK"}, {"in.dir/name", "in.dir/name.BAK"}};
    for (const Case& c : cases) {
        fs::create_directories(fs::path(at(c.name)).parent_path());
        const std::string path = at(c.name);
        ASSERT_EQ(dsm_save(first, kLut, path.c_str(), nullptr, nullptr, 1), 0);
        EXPECT_FALSE(fs::exists(at(c.backup))) << c.name;  // nothing to keep yet
        const std::string old = file_bytes(path);
        ASSERT_EQ(dsm_save(second, kLut, path.c_str(), nullptr, nullptr, 1), 0);
        EXPECT_EQ(file_bytes(at(c.backup)), old) << c.name;
        const std::string now = file_bytes(path);
        ASSERT_EQ(dsm_save(first, kLut, path.c_str(), nullptr, nullptr, 1), 0);
        EXPECT_EQ(file_bytes(at(c.backup)), now) << c.name;  // the older backup gave way
    }
    const std::string plain = at("plain.vdk");
    ASSERT_EQ(dsm_save(first, kLut, plain.c_str(), nullptr, nullptr, 0), 0);
    ASSERT_EQ(dsm_save(second, kLut, plain.c_str(), nullptr, nullptr, 0), 0);
    EXPECT_FALSE(fs::exists(at("plain.BAK")));
    EXPECT_EQ(read_rec<GSH>(second).type, static_cast<uint8_t>(file_bytes(plain)[40]));
}

TEST_F(ContainerTest, AFailedSaveKeepsThePreviousFile)
{
    const Built b = build_document();
    const std::string path = at("keep.vdk");
    ASSERT_EQ(dsm_save(make(RK_RID), kVdk, path.c_str(), nullptr, nullptr, 0), 0);
    const std::string old = file_bytes(path);
    struct Case {
        int write;
        int32_t code;
    } cases[] = {{1, FIM_EFULL}, {2, FIM_EFULL}, {3, FIM_EFULL}, {4, FIM_EFULL}, {20, FIM_EFULL}};  // the header, the table's end too
    for (const Case& c : cases) {
        for (int16_t backup : {0, 1}) {
            g_writes = 0;
            g_write_fail = c.write;
            vxk_seam::set_write_fault(count_writes);
            EXPECT_EQ(dsm_save(b.d.doc, kVdk, path.c_str(), nullptr, nullptr, backup), c.code) << c.write;
            vxk_seam::set_write_fault(nullptr);
            EXPECT_EQ(file_bytes(path), old) << c.write;
            EXPECT_EQ(files(), std::vector<std::string>{"keep.vdk"}) << c.write;
        }
    }
}

// A name that is a folder (the file selector's folder taken as the file, the folder's name typed)
// is refused as access denied: the folder, with what it holds, never becomes the backup nor is
// written over, with or without a backup, by its own name or a trailing separator.
TEST_F(ContainerTest, AFolderIsNeverSavedOver)
{
    const int32_t tree = make(RK_RID);
    fs::create_directories(at("DICTS"));
    vxtest::write_file(at("DICTS/words.vwb"), "words");
    for (const std::string name : {"DICTS", "DICTS/"})
        for (int16_t backup : {0, 1}) {
            SCOPED_TRACE(name + (backup ? ", with a backup" : ""));
            EXPECT_EQ(dsm_save(tree, kLut, at(name).c_str(), nullptr, nullptr, backup), FIM_EACCESS);
            EXPECT_TRUE(fs::is_directory(at("DICTS")));
            EXPECT_EQ(file_bytes(at("DICTS/words.vwb")), "words");
            EXPECT_EQ(files(), std::vector<std::string>{"DICTS"});
        }
}

// A tree holding a text that loading would refuse is not written at all, wherever the text is and
// however it is damaged: the old file stays byte for byte, with no backup made and nothing beside
// it. With the text sound again the tree saves and loads back whole.
TEST_F(ContainerTest, ADamagedTextIsNotWritten)
{
    const Built b = build_document();
    const int32_t chain = read_rec<FTX>(data_of(b.frames[2])).text;
    const int32_t drawn = elements(data_of(b.frames[5])).at(0);
    ASSERT_EQ(read_rec<GSH>(drawn).type, RK_TXT);
    const std::string path = at("keep.vdk");
    ASSERT_EQ(dsm_save(make(RK_RID), kVdk, path.c_str(), nullptr, nullptr, 0), 0);
    const std::string old = file_bytes(path);
    const struct {
        const char* what;
        std::string tail;  // appended to the stream
    } damages[] = {
        {"style code past the table", std::string("\x08\0\0\0\0\x07", 6)},
        {"anchored frame past the table", std::string(1, char(CC_FRAME)) + std::string(5, '\0') + '\x09' + std::string(11, '\0')},
        {"style code cut short", std::string("\x08\0\0", 3)},
        {"ruler shorter than its header", std::string("\x0C\0\0\x08\0\0\0\0", 8)},
        {"footnote running past the end", std::string(1, char(CC_FNOTE)) + '\0' + "\xFF\xFF" + "ab"},
    };
    for (const int32_t text : {chain, drawn})
        for (const auto& d : damages) {
            SCOPED_TRACE(std::string(text == chain ? "a frame chain's text, " : "a vector group's text, ") + d.what);
            const std::string sound = bytes_of(text);
            ASSERT_EQ(emm_resz(text, uint32_t(sound.size() + d.tail.size()), nullptr), 0);
            ASSERT_EQ(emm_put(text, uint32_t(sound.size()), uint32_t(d.tail.size()), d.tail.data()), 0);
            ASSERT_LT(txt_tcheck(text), 0);
            for (int16_t backup : {0, 1}) {
                EXPECT_EQ(dsm_save(b.d.doc, kVdk, path.c_str(), nullptr, nullptr, backup), DSM_ETEXT);
                EXPECT_EQ(file_bytes(path), old);
                EXPECT_EQ(files(), std::vector<std::string>{"keep.vdk"});
            }
            EXPECT_EQ(dsm_xsave(path.c_str(), kVdk, b.d.doc), DSM_ETEXT);
            EXPECT_EQ(file_bytes(path), old);
            ASSERT_EQ(emm_resz(text, uint32_t(sound.size()), nullptr), 0);
        }
    ASSERT_EQ(dsm_save(b.d.doc, kVdk, path.c_str(), nullptr, nullptr, 0), 0);
    int32_t loaded = 0;
    ASSERT_EQ(dsm_xload(path.c_str(), kVdk, &loaded), 0);
    Compare c;
    EXPECT_TRUE(c.same(b.d.doc, loaded));
    dsm_odelete(loaded);
}

// A saved file with two module frames, and where its parts begin.
struct Sample {
    std::string bytes;
    size_t table = 28, bodies = 0, modules = 0;
    size_t frh_body = 0;  // a frame header's body
};

class DamagedFiles : public ContainerTest {
protected:
    Sample sample()
    {
        Built b = build_document();
        const int32_t second = make(RK_UIF);
        edit<UIF>(second, [](UIF& u) {
            u.handler = static_cast<int32_t>(vx_fourcc("TMO2"));
            u.flags = 1;
        });
        link(second, make_frame(first_sub(b.d.pages()[2]), 1, 2, 3, 4, 0));
        const std::string path = at("sample.vdk");
        EXPECT_EQ(dsm_save(b.d.doc, kVdk, path.c_str(), nullptr, nullptr, 0), 0);
        Sample s;
        s.bytes = file_bytes(path);
        size_t at = 28, body = 0;
        for (; get_u32(s.bytes, at); at += 8) {
            const uint32_t size = get_u32(s.bytes, at + 4);
            if (!s.frh_body && read_rec<GSH>(static_cast<int32_t>(get_u32(s.bytes, at))).type == RK_FRH)
                s.frh_body = body;
            body += size;
        }
        s.bodies = at + 4;
        s.frh_body += s.bodies;
        s.modules = s.bodies + body;
        EXPECT_EQ(s.bytes.size(), s.modules + 8);  // two empty module data
        return s;
    }
    // Loads a file; nothing may stay allocated when it fails.
    int32_t load(const std::string& bytes)
    {
        const std::string path = at("damaged.vdk");
        put_bytes(path, bytes);
        const int before = live_blocks();
        int32_t head = 0;
        const int32_t r = dsm_xload(path.c_str(), kVdk, &head);
        if (r < 0)
            EXPECT_EQ(live_blocks(), before);
        else
            dsm_odelete(head);
        return r;
    }
};

TEST_F(DamagedFiles, AreRefusedCleanly)
{
    const Sample s = sample();
    ASSERT_EQ(load(s.bytes), 0);
    auto with = [&](auto change) { return changed(s.bytes, change); };
    struct Case {
        const char* what;
        std::string bytes;
        int32_t code;
    } cases[] = {
        {"header cut", s.bytes.substr(0, 20), DSM_EFORMAT},
        {"other magic", with([](std::string& b) { b[4] = 'X'; }), DSM_EFORMAT},
        {"other type", with([](std::string& b) { b[13] = 'X'; }), DSM_EFORMAT},
        {"table cut", s.bytes.substr(0, 28 + 8 * 3 + 2), DSM_EFORMAT},
        {"no end of table", s.bytes.substr(0, s.bodies - 4), DSM_EFORMAT},
        {"body larger than the file", with([](std::string& b) { set_u32(b, 40, 0x7FFF0000); }), DSM_EFORMAT},
        {"body too small for a header", with([](std::string& b) { set_u32(b, 40, 4); }), DSM_EFORMAT},
        {"root without body", with([](std::string& b) { set_u32(b, 32, 0); }), DSM_EFORMAT},
        {"root owned by an object of the file",
         with([&](std::string& b) { set_u32(b, s.bodies + offsetof(GSH, own), get_u32(b, 36)); }), DSM_EFORMAT},
        {"handle twice", with([](std::string& b) { set_u32(b, 36, get_u32(b, 28)); }), DSM_EFORMAT},
        {"empty table", with([](std::string& b) { set_u32(b, 28, 0); }), DSM_EFORMAT},
        {"body cut", s.bytes.substr(0, s.frh_body + 10), DSM_EFORMAT},
        {"unknown kind", with([&](std::string& b) { b[s.frh_body] = 99; }), DSM_EFORMAT},
        {"no kind", with([&](std::string& b) { b[s.frh_body] = 0; }), DSM_EFORMAT},
        {"record larger than its body", with([&](std::string& b) { b[s.frh_body] = RK_FNT; }), DSM_EFORMAT},
        {"count beyond the body", with([&](std::string& b) { set_u32(b, s.frh_body + offsetof(FRH, nsub), 1000); }),
         DSM_EFORMAT},
        {"module data cut", s.bytes.substr(0, s.modules + 2), DSM_EFORMAT},
        {"module data beyond the file", with([&](std::string& b) { set_u32(b, s.modules, 100); }), DSM_EFORMAT},
    };
    for (const Case& c : cases)
        EXPECT_EQ(load(c.bytes), c.code) << c.what;
}

// An object that nothing reaches is freed with the load instead of staying behind, one more
// block per load; a text whose stream runs past its end is refused as it comes in, wherever it is.
TEST_F(DamagedFiles, UnreachedObjectsAreFreedAndBrokenTextsRefused)
{
    const Sample s = sample();
    auto body = [](uint8_t kind, uint8_t stype, const std::string& tail) {
        const int32_t h = make(kind, stype);
        uint32_t size = 0;
        emm_size(h, &size);
        EXPECT_GE(emm_resz(h, size + uint32_t(tail.size()), nullptr), 0);
        if (!tail.empty())
            emm_put(h, size, uint32_t(tail.size()), tail.data());
        const std::string b = bytes_of(h);
        emm_rel(h);
        return b;
    };
    const std::string path = at("unreached.vdk");
    put_bytes(path, with_unreached(s.bytes, body(RK_GSL, RK_FNT, "")));
    for (int i = 0; i < 2; ++i) {
        const int before = live_blocks();
        int32_t head = 0;
        ASSERT_EQ(dsm_xload(path.c_str(), kVdk, &head), 0);
        EXPECT_EQ(dsm_odelete(head), 0);
        EXPECT_EQ(live_blocks(), before) << "load " << i;
    }
    // A footnote announcing 65535 bytes with two to follow.
    const std::string footnote = std::string(1, char(CC_FNOTE)) + '\0' + "\xFF\xFF" + "ab";
    EXPECT_EQ(load(with_unreached(s.bytes, body(RK_TXT, 0, footnote))), DSM_EFORMAT);
}

// A cache list has nentry slots, the first noc in use and the rest 0, and a key per slot. The
// delete walk visits every slot: a file's stray handle behind noc must not survive the load (it
// named a live object of the program, and the document's deletion stopped there), and an entry
// whose object is not in the file leaves with its key.
TEST_F(DamagedFiles, CacheListsKeepOnlySlotsInUse)
{
    const std::string header = sample().bytes.substr(0, 28);
    const int32_t outside = make(RK_GSL);
    const uint32_t kList = 0x102, kEntry = 0x106, kKey = 4;
    auto file = [&](uint32_t nentry, uint32_t noc, std::vector<uint32_t> slots, uint32_t room) {
        std::string list(sizeof(OCL) + (4 + kKey) * room, '\0');
        list[0] = char(RK_FID);
        set_u32(list, offsetof(OCL, nentry), nentry);
        set_u32(list, offsetof(OCL, noc), noc);
        set_u32(list, offsetof(OCL, size), kKey);
        for (uint32_t i = 0; i < slots.size() && i < room; ++i) {
            set_u32(list, sizeof(OCL) + 4 * i, slots[i]);
            set_u32(list, sizeof(OCL) + 4 * room + kKey * i, 0x4B455930 + i);  // "0YEK", "1YEK"...
        }
        std::string entry(sizeof(OCA), '\0');
        entry[0] = char(RK_OCA);
        set_u32(entry, offsetof(GSH, own), kList);
        std::string table(20, '\0');
        set_u32(table, 0, kList);
        set_u32(table, 4, uint32_t(list.size()));
        set_u32(table, 8, kEntry);
        set_u32(table, 12, uint32_t(entry.size()));
        return header + table + list + entry;
    };
    const uint32_t stray = uint32_t(outside) | 2;
    struct Case {
        const char* what;
        std::string bytes;
        int32_t code;
        uint32_t noc;  // after the load
        uint32_t key0;
    } cases[] = {
        {"program's handle behind noc", file(2, 0, {stray, stray}, 2), 0, 0, 0},
        {"entry not in the file", file(2, 2, {stray, kEntry}, 2), 0, 1, 0x4B455931},
        {"entries in use", file(16, 1, {kEntry}, 16), 0, 1, 0x4B455930},
        {"more in use than slots", file(1, 2, {kEntry, kEntry}, 2), DSM_EFORMAT, 0, 0},
        {"slots beyond the body", file(4, 1, {kEntry}, 2), DSM_EFORMAT, 0, 0},
    };
    const std::string path = at("cache.vdk");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put_bytes(path, c.bytes);
        const int before = live_blocks();
        int32_t head = 0;
        ASSERT_EQ(dsm_xload(path.c_str(), kVdk, &head), c.code);
        if (c.code == 0) {
            const std::string got = bytes_of(head);
            const OCL l = read_rec<OCL>(head);
            const uint32_t keys = sizeof(OCL) + 4 * l.nentry;
            EXPECT_EQ(l.noc, c.noc);
            for (uint32_t i = 0; i < l.nentry; ++i) {
                const int32_t h = int32_t(get_u32(got, sizeof(OCL) + 4 * i));
                EXPECT_EQ(h != 0, i < c.noc) << "slot " << i;
                if (h) {
                    EXPECT_EQ(read_rec<GSH>(h).type, RK_OCA);
                }
                EXPECT_EQ(get_u32(got, keys + kKey * i), i == 0 ? c.key0 : 0) << "key " << i;
            }
            EXPECT_EQ(dsm_odelete(head), 0);
        }
        EXPECT_EQ(live_blocks(), before);
        EXPECT_TRUE(alive(outside));
    }
}

TEST_F(DamagedFiles, ModuleDataOfAbsentModulesIsSkipped)
{
    const Sample s = sample();
    // Five bytes for the first module frame and three for the second; neither module is loaded.
    std::string b = s.bytes.substr(0, s.modules);
    b += std::string("\x05\0\0\0" "ABCDE" "\x03\0\0\0" "xyz", 16);
    EXPECT_EQ(load(b), 0);
    b.pop_back();
    EXPECT_EQ(load(b), DSM_EFORMAT);
}

TEST_F(DamagedFiles, OtherByteOrderNeedsTheConverter)
{
    const Sample s = sample();
    std::string b = s.bytes;
    b[22] = 0;  // big-endian: every number of the table in the other order
    for (size_t at = 28; at < s.bodies; at += 4)
        set_u32(b, at, __builtin_bswap32(get_u32(b, at)));
    EXPECT_EQ(load(b), DSM_ECONVERT);
    int32_t head = 0, table = 0, state = 0;
    DOCFHD* hd = nullptr;
    put_bytes(at("be.vdk"), b);
    EXPECT_EQ(dsm_load(at("be.vdk").c_str(), nullptr, &head, &table, &hd, &state), DSM_ECONVERT);
    EXPECT_EQ(head, 0);
    EXPECT_EQ(table, 0);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(hd->flags, 0);
    EXPECT_EQ(hd->version, DSM_VERSION);
}

// The sample document with the font size of one style changed in the file: the top byte set makes
// the size more than the style dialog takes (it reads sizes as signed 32-bit measures), and the
// loaded style has that largest size; a size of 15 metres, which the dialog takes, stays.
TEST_F(ContainerTest, StyleSizesKeepToWhatTheStyleDialogTakes)
{
    const fs::path root = fs::path(VX_TEST_DATA_DIR).parent_path().parent_path().parent_path().parent_path();
    const std::string sample = file_bytes((root / "app" / "res" / "SAMPLE.VDK").string());
    // The bodies follow the table of {handle, size} pairs, which ends with a zero handle.
    size_t pair = 28;
    while (pair + 8 <= sample.size() && get_u32(sample, pair))
        pair += 8;
    size_t style = 0;
    for (size_t p = 28, off = pair + 4; p < pair && !style; off += get_u32(sample, p + 4), p += 8)
        if (off < sample.size() && uint8_t(sample[off]) == RK_STY)
            style = off + offsetof(STY, sd) + offsetof(STYD, fheight);
    ASSERT_NE(style, 0u) << "the sample has a style";
    ASSERT_EQ(get_u32(sample, style), 37600u);
    struct Case {
        uint32_t stored, loaded;
    };
    for (const Case& c : {Case{0xF00092E0, 0x7FFFFFFF}, Case{0x090092E0, 0x090092E0}}) {
        SCOPED_TRACE(c.stored);
        const std::string path = at("sample.vdk");
        put_bytes(path, changed(sample, [&](std::string& b) { set_u32(b, style, c.stored); }));
        int32_t head = 0;
        ASSERT_EQ(dsm_xload(path.c_str(), kVdk, &head), 0);
        const int32_t list = read_rec<DOC>(head).stylst;
        uint32_t n = 0;
        ASSERT_EQ(dsm_lstnum(list, &n), 0);
        std::vector<uint32_t> sizes;
        for (uint32_t i = 0; i < n; ++i) {
            int32_t h = 0;
            ASSERT_EQ(dsm_lstsub(list, i, &h), 0);
            sizes.push_back(read_rec<STY>(h).sd.fheight);
        }
        EXPECT_EQ(std::count(sizes.begin(), sizes.end(), c.loaded), 1);
        dsm_odelete(head);
    }
}

TEST_F(ContainerTest, LoadingStepByStep)
{
    const Built b = build_document();
    const std::string path = at("steps.vdk");
    ASSERT_EQ(dsm_save(b.d.doc, kVdk, path.c_str(), nullptr, nullptr, 0), 0);
    int32_t head = 0, table = 0, state = 0;
    DOCFHD* hd = nullptr;
    ASSERT_EQ(dsm_load(path.c_str(), nullptr, &head, &table, &hd, &state), 0);
    EXPECT_EQ(std::string(hd->magic, 12), "NRV VELMORA ");
    EXPECT_EQ(hd->doctype, kVdk);
    EXPECT_EQ(hd->version, 0x0120);
    EXPECT_EQ(hd->flags, DSM_LITTLE);
    EXPECT_NE(state, 0);  // the module frame's data is still to be read
    // Before translation the root still holds the old handles.
    EXPECT_EQ(read_rec<DOC>(head).lpglst, read_rec<DOC>(b.d.doc).lpglst);
    ASSERT_EQ(dsm_trans(table, hd->version, nullptr), 0);
    EXPECT_NE(read_rec<DOC>(head).lpglst, read_rec<DOC>(b.d.doc).lpglst);
    EXPECT_EQ(dsm_unild(state), 0);
    EXPECT_EQ(dsm_unild(0), 0);
    Compare c;
    EXPECT_TRUE(c.same(b.d.doc, head));
    emm_rel(table);
    dsm_odelete(head);
}

}  // namespace
