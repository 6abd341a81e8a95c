#pragma once
// The text module as a user meets it on the sample document: the program's folder with the
// module and the program's font, the module chosen from its slot of the module bar with the
// first frame of the page's text chain selected.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app.h"
#include "modbar.h"
#include "user.h"
#include "vxk/chain.h"
#include "vxk/document.h"
#include "vxk/events.h"
#include "vxk/memory.h"
#include "vxk/records.h"
#include "vxk/store.h"

#ifndef VX_SANS_REGULAR
#define VX_SANS_REGULAR ""
#endif

namespace program {

constexpr uint32_t kTextModule = vx_fourcc("TEXT");

// The folder with the setup "sample.vsf" loading the text module, the font and SAMPLE.VDK; false
// when the program's font is not installed.
inline bool sample_with_text(const std::filesystem::path& dir)
{
    if (std::string(VX_SANS_REGULAR).empty())
        return false;
    std::filesystem::create_directories(dir / "FONTS");
    std::filesystem::copy_file(VX_SANS_REGULAR, dir / "FONTS" / "ARIAL.TTF");
    write_setup(dir / "sample.vsf", {"TEXT.VXM"}, {"ARIAL.TTF"});
    std::filesystem::create_directory_symlink(std::string(VX_STAGE_DIR) + "/MODULES", dir / "MODULES");
    std::filesystem::copy_file(std::string(VX_STAGE_DIR) + "/SAMPLE.VDK", dir / "SAMPLE.VDK");
    return true;
}

// The first frame of the current page's text chain.
inline int32_t chain_start()
{
    int32_t sub = 0;
    EXPECT_EQ(pgm_ghpgh(PGM_OWNMODE, 0, -1, nullptr, &sub), 0);
    uint32_t n = 0;
    EXPECT_EQ(dsm_lstnum(sub, &n), 0);
    for (uint32_t i = 0; i < n; ++i) {
        int32_t f = 0, prev = 0;
        uint8_t type = 0;
        dsm_lstsub(sub, i, &f);
        dom_frtype(f, &type, nullptr, nullptr);
        if (type == RK_FTX && pip_prev(f, &prev, nullptr) < 0)
            return f;
    }
    return 0;
}

// Selects frame hfrh, as a click with the frame module leaves it.
inline void select_frame(int32_t hfrh)
{
    FRH h{};
    ASSERT_EQ(emm_get(hfrh, 0, sizeof h, &h), 0);
    h.hd.gstat |= 0x20;
    ASSERT_EQ(emm_put(hfrh, 0, sizeof h, &h), 0);
}

}  // namespace program
