// BMP, Targa, ESM and Photoshop pictures brought into a picture frame as a user does it, each through its
// driver chosen from those listed for the frame: the same picture shows as the TIFF driver's
// import of it does, pixel for pixel.

#include <algorithm>
#include <string>
#include <vector>

#include "esmcore.h"
#include "interact/tests/appwin.h"
#include "raskit.h"
#include "rasterui.h"

namespace {

constexpr uint32_t kW = 48, kH = 32;

raskit::Source quarters()
{
    raskit::Source s{kW, kH, {}};
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x)
            s.px.push_back(rasterui::quarters(x, y, kW, kH));
    return s;
}

// The quarters as an ESM file of our writer's.
std::vector<uint8_t> esm_file()
{
    const raskit::Source s = quarters();
    ras::Image img;
    img.width = kW, img.height = kH, img.esize = 3, img.alignWidth = 4 * kW;
    for (const auto& c : s.px)
        img.rows.insert(img.rows.end(), {0, c[0], c[1], c[2]});
    std::vector<uint8_t> out;
    vxesm::esm_exp(ras::view_of(img), 72, 72, out);
    return out;
}

// The quarters as an uncompressed RGB Photoshop file, laid out as the format says: header, three
// empty sections, the compression, the red, green and blue planes.
std::vector<uint8_t> psd_file()
{
    const raskit::Source s = quarters();
    std::vector<uint8_t> f(26 + 4 + 4 + 4 + 2);
    std::copy_n("8BPS", 4, f.begin());
    ras::wr16(&f[4], 1, true);
    ras::wr16(&f[12], 3, true);
    ras::wr32(&f[14], kH, true);
    ras::wr32(&f[18], kW, true);
    ras::wr16(&f[22], 8, true);
    ras::wr16(&f[24], 3, true);
    for (size_t plane = 0; plane < 3; ++plane)
        for (const auto& c : s.px)
            f.push_back(c[plane]);
    return f;
}

class RasterImport : public program::UserTest {
protected:
    void import_and_compare(const std::string& file, const std::vector<uint8_t>& bytes, const std::string& driver,
                            const std::string& title)
    {
        vxtest::in_own_process([&] {
            vxtest::write_file(dir / file, std::string(bytes.begin(), bytes.end()));
            program::Program p;
            ASSERT_EQ(p.open(""), 0);
            HWND doc = rasterui::new_picture_frame(p);
            const auto got = rasterui::import_file(p, driver, (dir / file).string());
            EXPECT_EQ(got.seen, (std::vector<std::string>{"Import Raster Graphic", title}));
            rasterui::shot(("imported-" + file).c_str());
            // The caption's text is the font renderer's.
            kwin::expect_picture(doc, "tiff_imported", {RECT{20, 3, 300, 20}});
        });
    }
};

TEST_F(RasterImport, WindowsBitmap)
{
    import_and_compare("quarters.bmp", raskit::convert(quarters(), "ppmtobmp -bpp=24 IN > OUT", "ui_bmp"),
                       "Windows Bitmap (BMP)", "Import Windows Bitmap");
}

TEST_F(RasterImport, RunLengthTarga)
{
    import_and_compare("quarters.tga", raskit::convert(quarters(), "ppmtotga -rgb IN > OUT", "ui_tga"), "Targa",
                       "Import Targa Image");
}

// ImageMagick's Targa files, marked bottom-up and top-down, raw and run-length: each shows the
// picture ImageMagick reads from it when it honours the row order (-auto-orient).
TEST_F(RasterImport, TargaFromImageMagickEitherRowOrder)
{
    const struct {
        const char* file;
        const char* command;
    } cases[] = {
        {"bottom_up.tga", "convert IN -flip -orient BottomLeft tga:OUT"},
        {"bottom_up_rle.tga", "convert IN -flip -orient BottomLeft -compress RLE tga:OUT"},
        {"top_down.tga", "convert IN -orient TopLeft tga:OUT"},
        {"top_down_rle.tga", "convert IN -orient TopLeft -compress RLE tga:OUT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto bytes = raskit::convert(quarters(), c.command, "ui_im_tga");
        ASSERT_TRUE(raskit::read_by_tool(bytes, "tga", "-auto-orient").px == quarters().px);
        import_and_compare(c.file, bytes, "Targa", "Import Targa Image");
    }
}

TEST_F(RasterImport, Esm)
{
    import_and_compare("quarters.esm", esm_file(), "ESM [", "Import ESM Image");
}

TEST_F(RasterImport, Photoshop)
{
    import_and_compare("quarters.psd", psd_file(), "Adobe Photoshop (PSD) 2.5", "Import Photoshop Image");
}

}  // namespace
