/*
 * Checks the helpers that split script text into words, trim and unquote it, classify characters
 * and convert numbers to and from text. NextWord and NextUntilParen return the front piece and
 * shorten their argument in place, so their tests compare both the returned piece and what is
 * left. Text is handled byte by byte, and values above 127 such as 0xA0 are never blanks. Number
 * conversion has to give the same results under any global locale.
 */
#include "archive/u_UtilText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <locale>
#include <string>
#include <vector>

namespace {
const std::string Q = "\"";
} // namespace

TEST(UtilText, NextWord) {
    struct Case {
        std::string s, word, rest;
    };
    // Only a space ends an unquoted word, and only a quote at the very start opens a quoted one,
    // so a"b c" is split at its space. The rest is then trimmed at both ends: after GOTO, the tab
    // before LABEL and the line end behind it both go.
    const Case cases[] = {
        {"GOTO  LABEL", "GOTO", "LABEL"},
        {Q + "a b" + Q + " c", Q + "a b" + Q, "c"},
        {"", "", ""},
        {"word", "word", ""},
        {"a\tb c", "a\tb", "c"}, // a tab belongs to the word
        {" abc", "", "abc"},     // a leading space ends an empty word
        {"GOTO \t LABEL \t\r\n", "GOTO", "LABEL"},
        {Q + "a b" + Q + "c d", Q + "a b" + Q, "c d"}, // the word ends at the closing quote
        {Q + Q + "  x", Q + Q, "x"},
        {"a" + Q + "b c" + Q, "a" + Q + "b", "c" + Q},
        // Bytes above 127 are neither blanks nor separators.
        {"\xA3var \xA0x\xE9\xA0", "\xA3var", "\xA0x\xE9\xA0"},
        {"set \x01\x02 5", "set", "5"},
        // A quote that never closes: the whole text is the word, and it stays in S.
        {Q + "abc", Q + "abc", Q + "abc"},
        {Q + "abc def  ", Q + "abc def  ", Q + "abc def  "},
        {Q, Q, Q},
    };
    for (const Case& c : cases) {
        std::string s = c.s;
        EXPECT_EQ(NextWord(s), c.word) << c.s;
        EXPECT_EQ(s, c.rest) << c.s;
    }
}

// Taking words one after the other splits a script line.
TEST(UtilText, NextWordSplitsALine) {
    // The loop below ends only because each call shortens s. An unclosed quote at the front would
    // leave s as it is, so the quotes in this line must be paired.
    std::string s = "IF ( " + Q + "a b" + Q + " == \xA3name ) GOTO  DONE";
    std::vector<std::string> words;
    while (!s.empty()) words.push_back(NextWord(s));
    EXPECT_EQ(words, (std::vector<std::string>{"IF", "(", Q + "a b" + Q, "==", "\xA3name", ")",
                                               "GOTO", "DONE"}));
}

TEST(UtilText, NextUntilParen) {
    struct Case {
        std::string s, head, rest;
    };
    // The head runs through the first closing parenthesis without counting nesting: "(a (b) c) d"
    // gives "(a (b)". Without one the head is empty, but S is still trimmed.
    const Case cases[] = {
        {"(1,2) rest", "(1,2)", "rest"},
        {"abc", "", "abc"},
        {"  abc \t", "", "abc"},
        {"", "", ""},
        {")", ")", ""},
        {"(a) (b) c", "(a)", "(b) c"},
        {"(a (b) c) d", "(a (b)", "c) d"},
        {"(x)\xA0y", "(x)", "\xA0y"},
    };
    for (const Case& c : cases) {
        std::string s = c.s;
        EXPECT_EQ(NextUntilParen(s), c.head) << c.s;
        EXPECT_EQ(s, c.rest) << c.s;
    }
}

TEST(UtilText, StripQuotesAndTrim) {
    struct Case {
        std::string s, want;
    };
    // At most one quote is removed from each end, so three quotes leave one. A quote behind a
    // leading space is not at the end of the text and stays.
    const Case quotes[] = {
        {Q + "abc" + Q, "abc"},
        {Q + "abc", "abc"},
        {"abc" + Q, "abc"},
        {Q, ""},
        {Q + Q, ""},
        {"", ""},
        {Q + Q + Q, Q},
        {" " + Q + "a" + Q, " " + Q + "a"},
    };
    for (const Case& c : quotes) EXPECT_EQ(StripQuotes(c.s), c.want) << c.s;

    // The length is given explicitly because the literal starts with a zero byte, where a plain C
    // string would end.
    const Case trims[] = {
        {"  a b\t", "a b"},
        {std::string("\x00\x01 x \x1f\x20", 6), "x"},
        {"\xA0x\xFF", "\xA0x\xFF"}, // 160 and 255 are above 32
        {"   ", ""},
        {"", ""},
    };
    for (const Case& c : trims) EXPECT_EQ(Trim(c.s), c.want) << c.s;
}

// Every byte value against the listed classes.
TEST(UtilText, CharacterClasses) {
    const std::string ident = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
    const std::string word = ident + "\"$[\xA3";
    // The counter is an int because a char could not reach 256. Where char is signed, the bytes
    // from 128 up become negative, which the classifiers must handle as well.
    for (int b = 0; b < 256; ++b) {
        const char ch = char(b);
        const bool isIdent = ident.find(ch) != std::string::npos;
        const bool isWord = word.find(ch) != std::string::npos;
        EXPECT_EQ(IsIdentChar(ch), isIdent) << b;
        EXPECT_EQ(IsNotIdentChar(ch), !isIdent) << b;
        EXPECT_EQ(IsWordChar(ch), isWord) << b;
        EXPECT_EQ(IsNotWordChar(ch), !isWord) << b;
    }
    for (char ch : std::string("$[\"\xA3")) EXPECT_TRUE(IsWordChar(ch)) << int(ch);
    for (char ch : std::string("]#@& \xA7")) {
        EXPECT_FALSE(IsWordChar(ch)) << int(ch);
        EXPECT_FALSE(IsIdentChar(ch)) << int(ch);
    }
}

TEST(UtilText, TryStrToFloat) {
    struct Case {
        std::string s;
        bool ok;
        double value;
    };
    // Surrounding blanks and a missing digit group on one side of the point are accepted; an
    // unfinished exponent, hex, inf, nan and overflow are refused. The last literal is in two
    // parts because the escape \xA0 would otherwise take in the digit 1.
    const Case cases[] = {
        {"1", true, 1},
        {"-2.5", true, -2.5},
        {"+3.25", true, 3.25},
        {".5", true, 0.5},
        {"3.", true, 3},
        {"1e-3", true, 0.001},
        {"2E+2", true, 200},
        {" \t7 ", true, 7},
        {"0.1", true, 0.1},
        {"1,5", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {".", false, 0},
        {"1e", false, 0},
        {"e5", false, 0},
        {"inf", false, 0},
        {"nan", false, 0},
        {"0x10", false, 0},
        {"1 2", false, 0},
        {"+-1", false, 0},
        {"--1", false, 0},
        {"1e999", false, 0},
        {"12abc", false, 0},
        {"\xA0"
         "1",
         false, 0},
    };
    for (const Case& c : cases) {
        // 42 is a marker: a refused text must leave the variable untouched.
        double v = 42;
        EXPECT_EQ(TryStrToFloat(c.s, v), c.ok) << c.s;
        EXPECT_EQ(v, c.ok ? c.value : 42) << c.s;
    }
}

TEST(UtilText, FloatToStr) {
    struct Case {
        double value;
        std::string text;
    };
    // At most 15 significant digits are written, without trailing zeros. Exponent form starts at
    // 1e15 and below 0.0001: 123456789012345 is written in full, while 0.00001 becomes 1E-5.
    const Case cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {1.5, "1.5"},
        {-2.5, "-2.5"},
        {100, "100"},
        {0.1, "0.1"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {double(0.7f), "0.699999988079071"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {-1.5e-7, "-1.5E-7"},
        {123456789012345, "123456789012345"},
        {1e15, "1E15"},
        {1234567890123456, "1.23456789012346E15"},
        {999999999999999.9, "1E15"}, // rounding to 15 digits moves the exponent
        {1e20, "1E20"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const Case& c : cases) EXPECT_EQ(FloatToStr(c.value), c.text) << c.value;
}

// A global locale whose decimal separator is "," changes nothing.
TEST(UtilText, NumbersIgnoreTheLocale) {
    struct Comma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    // The new locale owns the facet and deletes it, so there is no delete here. The call returns
    // the previous global locale, which is put back before the checks so that a failure cannot
    // leave the comma in force.
    const std::locale saved = std::locale::global(std::locale(std::locale::classic(), new Comma));
    double v = 0;
    const bool ok = TryStrToFloat("1.25", v);
    const bool comma = TryStrToFloat("1,25", v);
    const std::string text = FloatToStr(-1.25);
    std::locale::global(saved);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(comma);
    // Also shows that the refused "1,25" did not overwrite the value read before it.
    EXPECT_EQ(v, 1.25);
    EXPECT_EQ(text, "-1.25");
}
