/*
 * Runs the atom functions through a table of function pointers, so that each parameterised case is
 * played once on the global functions and once on the local ones. A case takes its functions from
 * GetParam() and gives back the references it added, so that no count is left over for a later
 * case. The last test stands outside the parameters because it needs both tables at once.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "vxwin/errors.h"
#include "vxwin/memory.h"

namespace {

// The global and the local table share one implementation; every case runs against both.
struct Table {
    const char* name;
    ATOM (*add)(LPCSTR);
    ATOM (*find)(LPCSTR);
    UINT (*get_name)(ATOM, LPSTR, int);
    // Answers 0 when it succeeds and the atom itself when it fails.
    ATOM (*remove)(ATOM);
};

class AtomTest : public testing::TestWithParam<Table> {
protected:
    // 300 bytes hold the longest name of 255 characters and its zero. A failed lookup answers 0
    // and so gives an empty string.
    std::string name_of(ATOM a) {
        char buf[300] = {};
        const UINT n = GetParam().get_name(a, buf, sizeof buf);
        return std::string(buf, n);
    }
};

TEST_P(AtomTest, StringAtomsIgnoreCaseAndKeepTheFirstSpelling) {
    const Table& t = GetParam();
    const ATOM a = t.add("Velmora \xC4rger");
    ASSERT_GE(a, 0xC000);
    // The bytes C4 and E4 are the capital and small a umlaut of the Windows ANSI code page, so
    // case has to be folded beyond ASCII.
    EXPECT_EQ(t.find("VELMORA \xE4rger"), a);
    EXPECT_EQ(t.add("velmora \xC4RGER"), a);
    EXPECT_EQ(name_of(a), "Velmora \xC4rger");
    // Two adds took two references and find took none, so two removals succeed.
    EXPECT_EQ(t.remove(a), 0);
    EXPECT_EQ(t.remove(a), 0);
}

TEST_P(AtomTest, ReferenceCountsDecideWhenAnAtomGoes) {
    const Table& t = GetParam();
    const ATOM a = t.add("counted");
    ASSERT_EQ(t.add("counted"), a);
    EXPECT_EQ(t.remove(a), 0);
    EXPECT_EQ(t.find("counted"), a);
    EXPECT_EQ(t.remove(a), 0);

    // Cleared first, so that the error read below can come from this lookup alone.
    SetLastError(0);
    EXPECT_EQ(t.find("counted"), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(t.remove(a), a);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    char buf[8];
    EXPECT_EQ(t.get_name(a, buf, sizeof buf), 0u);
}

TEST_P(AtomTest, IntegerAtoms) {
    const Table& t = GetParam();
    EXPECT_EQ(t.add("#123"), 123);
    EXPECT_EQ(t.add(MAKEINTATOM(123)), 123);
    EXPECT_EQ(t.find("#123"), 123);
    EXPECT_EQ(t.find(MAKEINTATOM(0xBFFF)), 0xBFFF);
    EXPECT_EQ(name_of(123), "#123");
    EXPECT_EQ(t.remove(123), 0);
    EXPECT_EQ(t.find("#123"), 123);  // never stored, never gone

    // 49152 is 0xC000, the first value past the integer atoms, and the twenty digits overflow 64
    // bits: they must not wrap round into the valid range.
    for (LPCSTR bad : std::initializer_list<LPCSTR>{"#0", "#49152", "#99999999999999999999", MAKEINTATOM(0),
                                                    MAKEINTATOM(0xC000)}) {
        SetLastError(0);
        EXPECT_EQ(t.add(bad), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    // Not all digits: an ordinary name.
    const ATOM s = t.add("#12a");
    EXPECT_GE(s, 0xC000);
    EXPECT_EQ(t.remove(s), 0);
}

TEST_P(AtomTest, NameLengthsAndShortBuffers) {
    const Table& t = GetParam();
    const std::string longest(255, 'x');
    const ATOM a = t.add(longest.c_str());
    ASSERT_NE(a, 0);
    EXPECT_EQ(name_of(a), longest);
    EXPECT_EQ(t.add(std::string(256, 'x').c_str()), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(t.add(""), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));

    // Filled with question marks so that a missing zero shows: four bytes take three characters
    // and the terminator.
    char small[4] = {'?', '?', '?', '?'};
    EXPECT_EQ(t.get_name(a, small, sizeof small), 3u);
    EXPECT_STREQ(small, "xxx");
    EXPECT_EQ(t.get_name(a, small, 0), 0u);
    EXPECT_EQ(t.remove(a), 0);
}

TEST_P(AtomTest, ConcurrentAddsAreAllCounted) {
    const Table& t = GetParam();
    constexpr int kThreads = 4, kAdds = 500;
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&t] {
            for (int k = 0; k < kAdds; ++k) t.add("shared by threads");
        });
    for (auto& th : threads) th.join();
    const ATOM a = t.find("shared by threads");
    ASSERT_NE(a, 0);
    // 4 threads of 500 adds make 2000 references. A lost one fails a removal here; one too many
    // leaves the name to be found below.
    for (int k = 0; k < kThreads * kAdds; ++k) ASSERT_EQ(t.remove(a), 0) << k;
    EXPECT_EQ(t.find("shared by threads"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, AtomTest,
    testing::Values(Table{"Global", GlobalAddAtom, GlobalFindAtom, GlobalGetAtomName, GlobalDeleteAtom},
                    Table{"Local", AddAtom, FindAtom, GetAtomName, DeleteAtom}),
    [](const testing::TestParamInfo<Table>& info) { return std::string(info.param.name); });

TEST(AtomTablesTest, GlobalAndLocalTablesAreSeparate) {
    const ATOM g = GlobalAddAtom("only global");
    ASSERT_NE(g, 0);
    EXPECT_EQ(FindAtom("only global"), 0);
    EXPECT_EQ(GlobalDeleteAtom(g), 0);
}

}  // namespace
