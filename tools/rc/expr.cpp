// Integer expressions of directives and statements.

#include "rc.h"

namespace vxrc {

namespace {

// Precedence climbing over the caller's token stream: binary() handles the operator levels,
// unary() the prefixes, primary() the operands. Nothing past the expression is consumed, so the
// caller checks what follows it.
class ExprParser {
public:
    ExprParser(TokenStream& ts, bool in_directive) : ts_(ts), directive_(in_directive) {}

    // Both branches are parsed and evaluated before one is chosen, so a division by zero in the
    // branch not taken is still an error. Outside directives a "?" is left in the stream.
    Value conditional() {
        Value c = binary(0);
        if (!directive_ || !is_punct("?")) return c;
        ts_.next();
        Value a = conditional();
        expect(":");
        Value b = conditional();
        return c.v ? a : b;
    }

    // An operand of '|': everything binding tighter.
    Value above_or() { return binary(3); }

private:
    bool is_punct(const char* p) {
        const Token& t = ts_.peek();
        return t.kind == Tok::Punct && t.text == p;
    }

    void expect(const char* p) {
        if (!is_punct(p)) throw Error(ts_.peek().loc, std::string("expected '") + p + "' in expression");
        ts_.next();
    }

    // Binary operators by level, loosest first.
    static int level_of(const std::string& op) {
        static const std::map<std::string, int> levels = {
            {"||", 1}, {"&&", 2}, {"|", 3}, {"^", 4}, {"&", 5}, {"==", 6}, {"!=", 6}, {"<", 7}, {">", 7},
            {"<=", 7}, {">=", 7}, {"<<", 8}, {">>", 8}, {"+", 9}, {"-", 9}, {"*", 10}, {"/", 10}, {"%", 10}};
        const auto it = levels.find(op);
        // Level 0 marks punctuation that is no binary operator, such as ")" or ",", and ends the
        // expression there.
        return it == levels.end() ? 0 : it->second;
    }

    // Takes only operators that bind tighter than min_level. In 10 - 4 - 3 the right side is read
    // with level 9, stops at the second "-", and the loop goes on with 6 - 3 = 3.
    Value binary(int min_level) {
        Value lhs = unary();
        for (;;) {
            const Token& t = ts_.peek();
            if (t.kind != Tok::Punct) return lhs;
            const int level = level_of(t.text);
            if (level == 0 || level <= min_level) return lhs;
            // A copy, since t refers to the stream's lookahead, which next() removes.
            const Token op = ts_.next();
            const Value rhs = binary(level);
            lhs = apply(op, lhs, rhs);
        }
    }

    static Value apply(const Token& op, Value a, Value b) {
        const bool l = a.is_long || b.is_long;
        const int64_t x = a.v, y = b.v;
        const std::string& o = op.text;
        // Both sides are evaluated by now, so && and || do not shield a division: 0 && 1/0 is an
        // error.
        if ((o == "/" || o == "%") && y == 0) throw Error(op.loc, "division by zero");
        // Shift counts keep their low six bits, so 1 << 64 gives 1. A divisor of -1 has its own
        // branch below because INT64_MIN / -1 overflows in C++.
        int64_t r = 0;
        if (o == "||") r = x || y;
        else if (o == "&&") r = x && y;
        else if (o == "|") r = x | y;
        else if (o == "^") r = x ^ y;
        else if (o == "&") r = x & y;
        else if (o == "==") r = x == y;
        else if (o == "!=") r = x != y;
        else if (o == "<") r = x < y;
        else if (o == ">") r = x > y;
        else if (o == "<=") r = x <= y;
        else if (o == ">=") r = x >= y;
        else if (o == "<<") r = static_cast<int64_t>(static_cast<uint64_t>(x) << (y & 63));
        else if (o == ">>") r = x >> (y & 63);
        // Wrapping arithmetic, as the 32-bit values of scripts overflow it without harm.
        else if (o == "+") r = static_cast<int64_t>(static_cast<uint64_t>(x) + static_cast<uint64_t>(y));
        else if (o == "-") r = static_cast<int64_t>(static_cast<uint64_t>(x) - static_cast<uint64_t>(y));
        else if (o == "*") r = static_cast<int64_t>(static_cast<uint64_t>(x) * static_cast<uint64_t>(y));
        else if (y == -1) r = o == "/" ? static_cast<int64_t>(0 - static_cast<uint64_t>(x)) : 0;
        else if (o == "/") r = x / y;
        else r = x % y;
        // The result is long when either operand was, for comparisons too; RCDATA picks the stored
        // width by it.
        return {r, l};
    }

    Value unary() {
        // Parentheses and prefix operators both recurse through here, so this one count bounds the
        // stack. Leave takes the level back on every way out, exceptions included.
        if (++depth_ > kMaxDepth) throw Error(ts_.peek().loc, "expression nested too deeply");
        struct Leave {
            int& d;
            ~Leave() { --d; }
        } leave{depth_};
        const Token& t = ts_.peek();
        if (t.kind == Tok::Punct && (t.text == "-" || t.text == "~" || t.text == "+" || t.text == "!")) {
            const std::string op = ts_.next().text;
            // The operand is again a unary one, so a prefix binds tighter than any binary
            // operator: -2 + 3 is 1.
            Value v = unary();
            if (op == "-") v.v = static_cast<int64_t>(0 - static_cast<uint64_t>(v.v));
            else if (op == "~") v.v = ~v.v;
            else if (op == "!") v.v = !v.v;
            return v;
        }
        return primary();
    }

    Value primary() {
        const Token t = ts_.next();
        switch (t.kind) {
        case Tok::Number:
            return {t.value, t.is_long};
        case Tok::Punct:
            if (t.text == "(") {
                // Parentheses start again at the loosest level, so a style term may hold (A | B)
                // although above_or() stops at a bare '|'.
                Value v = directive_ ? conditional() : binary(0);
                expect(")");
                return v;
            }
            throw Error(t.loc, "unexpected '" + t.text + "' in expression");
        case Tok::Ident:
            // Names left over in a directive count as 0, as in the C preprocessor.
            if (directive_) return {0, false};
            throw Error(t.loc, "undefined symbol '" + t.text + "'");
        case Tok::String:
            throw Error(t.loc, "expected a number, found a string");
        default:
            throw Error(t.loc, "expected a number");
        }
    }

    static constexpr int kMaxDepth = 256;
    TokenStream& ts_;
    bool directive_;
    int depth_ = 0;
};

}  // namespace

Value parse_expression(TokenStream& ts, bool in_directive) {
    return ExprParser(ts, in_directive).conditional();
}

Value parse_style_term(TokenStream& ts) {
    // Leaves '|' in the stream, so that the caller can look for NOT before each term.
    return ExprParser(ts, false).above_or();
}

}  // namespace vxrc
