// Documents of the other byte order loaded as the user opens them: the kernel reads the file,
// the converter brings its records over, and the tree equals the one that was saved.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bigendian.h"
#include "loaded.h"
#include "store/tests/treecmp.h"
#include "vxk/container.h"
#include "vxk/docfile.h"
#include "vxk/document.h"
#include "vxk/files.h"
#include "vxk/frames.h"

namespace {


class OtherOrder : public LoadedModules {
protected:
    void SetUp() override
    {
        LoadedModules::SetUp();
        ASSERT_NE(load("converter.vxm", "xDCN"), 0);
    }
    // A document with a text, a line, a raster-area and a group frame, saved; its path.
    std::string saved(int32_t* phdoc)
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
        for (int16_t kind : {0, 3, 4, 6}) {
            mm->ftype = kind;
            int32_t h = 0;
            EXPECT_EQ(dom_crframe(&h, 1000 * kind, 500, 20000, 30000, nullptr), 0);
            EXPECT_EQ(dsm_link(h, sub), 0);
        }
        mm->ftype = ftype;
        *phdoc = hdoc;
        const std::string path = (folder_ / "doc.vdk").string();
        char buf[FIM_PATHLEN];
        std::snprintf(buf, sizeof buf, "%s", path.c_str());
        EXPECT_EQ(dem_save(buf, FT_DOCUMENT, hdoc, nullptr), 0);
        return path;
    }
    int32_t load_file(const std::string& path, int32_t* ph)
    {
        char buf[FIM_PATHLEN];
        std::snprintf(buf, sizeof buf, "%s", path.c_str());
        return dem_load(buf, FT_DOCUMENT, 0, ph, nullptr);
    }
};

TEST_F(OtherOrder, ADocumentLoadsAsItWasSaved)
{
    int32_t hdoc = 0;
    const std::string path = saved(&hdoc);
    const std::string big = (folder_ / "big.vdk").string();
    bool ok = true;
    vxt::put_bytes(big, bigendian::to_big_endian(vxt::file_bytes(path), &ok));
    ASSERT_TRUE(ok);
    int32_t loaded = 0;
    ASSERT_EQ(load_file(big, &loaded), 0);
    // Fonts are found again by name, the name list getting the flags of the program's list; the
    // file identification list is a cache that the converter empties.
    vxt::Compare c({RK_FNT, RK_FNA, RK_FID}, false);
    EXPECT_TRUE(c.same(hdoc, loaded));
    EXPECT_GT(c.objects(), 20u);
}

TEST_F(OtherOrder, WithoutTheConverterTheFileIsRefused)
{
    int32_t hdoc = 0;
    const std::string big = (folder_ / "big.vdk").string();
    vxt::put_bytes(big, bigendian::to_big_endian(vxt::file_bytes(saved(&hdoc))));
    xmd_exit();
    ASSERT_EQ(xmd_init(), 0);
    int32_t loaded = 0;
    EXPECT_EQ(load_file(big, &loaded), DSM_ECONVERT);
    EXPECT_EQ(loaded, 0);
}

}  // namespace
