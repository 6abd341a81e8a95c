// An HP-GL plot converted as the HPGL driver converts it: tokenizer, escape sequences, labels,
// the extent scan and the interpreter building objects. Whatever the plot says, the conversion
// ends, leaves no build open and nothing else behind.
#include <cstdlib>
#include <string>
#include <vector>

#include "hpglconv.h"
#include "kernelkit.h"
#include "vvgbuild.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::start_kernel();
    const int32_t before = vxfuzz::live_blocks();
    static const uint8_t kPens[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    hpgl::Source s{data, size};
    hpgl::Drawing d;
    const int32_t r = hpgl::convert(s, kPens, {}, d);
    if (r == 0 && (d.objects.size() < 2 || d.objects[d.objects.size() - 2] != 255))
        std::abort();
    if (vvg_alloc() != 0)  // the build was released
        std::abort();
    vvg_rel();
    vxfuzz::expect_no_blocks_left(before, "an HP-GL conversion");
    return 0;
}

// Plots of every command the interpreter takes, and one of a plotting program's form.
std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    return {
        {"lines", "IN;SP1;PU0,0;PD100,0,100,100;PU;SP2;PR10,10;PD5,5,-5,5;PA0,0;"},
        {"polygon", "IN;PM0;PD10,0,10,10;PU20,20;PD30,20;PM2;FP;EP;FT3;LT2;LT;LT99;LA1,4,2,6;PW;PW0.3,2;WU1;"},
        {"arcs", "IN;PU50,50;CI25;PU100,50;PD;AA50,50,90;AA50,50,-180;CF5;"},
        {"escapes", "\x1b%-12345X\x1b&l1o0E\x1b*b4WABCD\x1b%0BIN;DT#;LBLabel#PS400,300;PD1,1;\x1b.(;\x1b" "E"},
        {"plotutils", "BP;IN;PS10668;IP0,0,8128,8128;SC0,10000,0,10000;WU1;SP1;TR0;LT;LA1,1,2,2;LA3,10;PW0.0832;"
                      "PA2000,5000;PM0;PD;PA2150,5742,2300,6438,2450,7045,2600,7524,2750,7847,2900,7992,3050,7952,"
                      "3200,7728,3350,7334,3500,6795;PU;PM2;EP;PA0,0;SP0;PG0;"},
    };
}
