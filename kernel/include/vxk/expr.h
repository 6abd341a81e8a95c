#pragma once
// Small arithmetic in numeric fields: sums, differences and products of decimal numbers,
// parentheses, unary minus and percentages of the field's current value.

#include <cstdint>

constexpr int EXP_ESYNTAX = -1;   // syntax error, left-over text, or a value beyond 32 bits
constexpr int EXP_EPAREN = -2;    // the text ends where ")" is missing
constexpr int EXP_EDECIMAL = -3;  // a decimal separator where no decimals are allowed

// Evaluates buf into a fixed-point value with `digits` decimals (12.5 with 2 digits is 1250);
// percentages are of initval, which has the same decimals. *pval is set on success only.
int exp_parse(const char* buf, int32_t initval, uint32_t digits, int32_t* pval);
