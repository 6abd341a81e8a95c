// Arithmetic in numeric fields.

#include <gtest/gtest.h>

#include <string>

#include "vxk/expr.h"

namespace {

// Each row runs one text through exp_parse and compares both the status and the stored number.
// Results are fixed-point integers scaled by the field's decimals, so "1,5" with two decimals must
// give 150. On a failing status the output variable has to keep what it held before.
TEST(ExpressionParser, Table) {
    struct Case {
        // Decimals of the field: the result is the number times 10^digits. With 10 decimals "1"
        // would be 10^10 and is refused, while "0" still fits.
        uint32_t digits;
        // Base for percentages: 50% of 840 gives 420.
        int32_t initval;
        const char* text;
        // 0 is success, -1 a syntax error or a result out of range, -2 an unclosed parenthesis,
        // and -3 decimals in a field that has none.
        int status;
        int32_t value;
    };
    const Case cases[] = {
        // decimal separators and rounding of extra decimals
        {2, 0, "1,5", 0, 150},
        {2, 0, "1.5", 0, 150},
        {2, 0, ".5", 0, 50},
        {2, 0, "3.", 0, 300},
        {2, 0, "1.239", 0, 124},
        {2, 0, "1.234", 0, 123},
        {2, 0, "1.005", 0, 101},
        {2, 0, "1.23456789012345678", 0, 123},
        {3, 0, "1.5", 0, 1500},
        {0, 0, "7", 0, 7},
        {0, 0, "1.5", -3, 0},
        // precedence, signs, parentheses
        {2, 0, "2*3", 0, 600},
        {2, 0, "2 * 1.5", 0, 300},
        {2, 0, "2*3+4*5", 0, 2600},
        {2, 0, "(2+3)*4", 0, 2000},
        {2, 0, "-(1+2)", 0, -300},
        {2, 0, "2*-3", 0, -600},
        {2, 0, "10-2-3", 0, 500},
        {2, 0, "-5", 0, -500},
        {2, 0, "5 +\t3 ", 0, 800},
        {2, 0, "-0.05*0.1", 0, -1},  // products round half away from zero
        {2, 0, "0.05*0.1", 0, 1},
        // percentages of the field's value, in its decimals
        {2, 840, "50%", 0, 420},
        {2, 800, "12.5%", 0, 100},
        {2, -840, "50%", 0, -420},
        {2, 800, "12.555%", 0, 100},  // decimals rounded away count no more
        {0, 800, "50.5%", -3, 0},
        // syntax errors
        {2, 0, " 5", -1, 0},
        {2, 0, "5 %", -1, 0},
        {2, 0, "--5", -1, 0},
        {2, 0, "+5", -1, 0},
        {2, 0, "1/2", -1, 0},
        {2, 0, "(1+2]", -1, 0},
        {2, 0, "", -1, 0},
        {2, 0, "(", -1, 0},
        {2, 0, "1.2.3", -1, 0},
        {2, 0, "(1+2", -2, 0},
        {2, 0, "((1+2)", -2, 0},
        // values beyond 32 bits are refused rather than wrapped
        {0, 0, "2147483647", 0, 2147483647},
        {0, 0, "2147483648", -1, 0},
        {2, 0, "21474836.47", 0, 2147483647},
        {2, 0, "21474836.48", -1, 0},
        {0, 0, "100000*100000", -1, 0},
        {0, 0, "2147483647+1", -1, 0},
        {0, 0, "-2147483647-2", -1, 0},
        {10, 0, "1", -1, 0},
        {10, 0, "0", 0, 0},
    };
    for (const auto& c : cases) {
        // No row expects 12345, so a parser that writes its output before failing is noticed.
        int32_t v = 12345;
        EXPECT_EQ(exp_parse(c.text, c.initval, c.digits, &v), c.status) << '"' << c.text << '"';
        EXPECT_EQ(v, c.status == 0 ? c.value : 12345) << '"' << c.text << '"';
    }
}

TEST(ExpressionParser, NestingIsBounded) {
    int32_t v = 0;
    // 64 levels must work and 100000 must be refused with -1; the exact limit between them is left
    // open.
    std::string ok = std::string(64, '(') + "1" + std::string(64, ')');
    EXPECT_EQ(exp_parse(ok.c_str(), 0, 0, &v), 0);
    EXPECT_EQ(v, 1);
    std::string deep = std::string(100000, '(') + "1" + std::string(100000, ')');
    EXPECT_EQ(exp_parse(deep.c_str(), 0, 0, &v), -1);
}

}  // namespace
