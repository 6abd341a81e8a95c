// Merging named resources: names made unique within a list.

#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "vxk/merge.h"

namespace {

std::vector<std::string> g_names;

int32_t name_of(int32_t, uint32_t idx, char* pname)
{
    if (idx >= g_names.size())
        return -19;
    std::strcpy(pname, g_names[idx].c_str());
    return 0;
}

TEST(Merge, UniqueNames)
{
    const std::string long_name(259, 'n');
    struct {
        std::vector<std::string> list;
        int32_t skip;
        std::string name, expect;
    } const cases[] = {
        {{"Red"}, -1, "Red", "Red #2"},
        {{"Red", "Red #5"}, -1, "Red", "Red #6"},
        {{"Red"}, -1, "Red #12", "Red #2"},
        {{"Red #3"}, -1, "Red #12", "Red"},
        {{"Red"}, -1, "Red #x", "Red #x"},
        {{"Red", "Red #2x"}, -1, "Red", "Red #2"},
        {{"Blue"}, -1, "Red", "Red"},
        {{"Red", "Blue"}, 0, "Red", "Red"},
        {{long_name}, -1, long_name, std::string(256, 'n') + " #2"},
    };
    for (const auto& c : cases) {
        g_names = c.list;
        char buf[260];
        std::strcpy(buf, c.name.c_str());
        EXPECT_EQ(mrg_uniq(0, uint32_t(c.list.size()), c.skip, name_of, buf), 0) << c.name;
        EXPECT_EQ(std::string(buf), c.expect) << c.name;
    }
    // A list that cannot be read is reported.
    g_names = {"Red"};
    char buf[260] = "Red";
    EXPECT_EQ(mrg_uniq(0, 2, -1, name_of, buf), -19);
}

}  // namespace
