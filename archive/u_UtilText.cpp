/*
 * Cuts script lines into words and converts numbers to and from text independently of the locale.
 * The word takers shorten the caller's text and trim what is left, so repeated calls walk along a
 * line. Parsing checks the form by hand before from_chars converts it; printing takes rounded
 * digits from to_chars and places the decimal point itself. The long double entry points try a
 * short integer path first and fall back on the templates shared with double.
 */
#include "archive/u_UtilText.h"

#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace {
constexpr char kQuote = '"';

bool IsDigit(char Ch) {
    return Ch >= '0' && Ch <= '9';
}
} // namespace

std::string_view TrimView(std::string_view S) {
    size_t b = 0, e = S.size();
    while (b < e && IsBlank(S[b])) ++b;
    while (e > b && IsBlank(S[e - 1])) --e;
    return S.substr(b, e - b);
}

std::string Trim(std::string_view S) {
    return std::string(TrimView(S));
}

std::string_view NextWordView(std::string_view& S) {
    if (!S.empty() && S[0] == kQuote) {
        const size_t close = S.find(kQuote, 1);
        // A caller that loops until S is empty has to stop here itself, since S does not get
        // shorter.
        if (close == std::string_view::npos) return S; // unclosed: the whole text, S unchanged
        const std::string_view word = S.substr(0, close + 1);
        S = TrimView(S.substr(close + 1));
        return word;
    }
    const size_t space = S.find(' ');
    if (space == std::string_view::npos) {
        const std::string_view word = S;
        S = {};
        return word;
    }
    const std::string_view word = S.substr(0, space);
    // The space stays in the substring and is trimmed with any that follow: "SET  x 1" gives "SET"
    // and leaves "x 1". Text that starts with a space gives an empty word.
    S = TrimView(S.substr(space));
    return word;
}

std::string NextWord(std::string& S) {
    if (!S.empty() && S[0] == kQuote) {
        const size_t close = S.find(kQuote, 1);
        if (close == std::string::npos) return S; // unclosed: the whole text, S unchanged
        std::string word = S.substr(0, close + 1);
        // Trim builds a new string before the assignment, so the view into S is still valid while
        // it is read.
        S = Trim(std::string_view(S).substr(close + 1));
        return word;
    }
    const size_t space = S.find(' ');
    if (space == std::string::npos) {
        std::string word = std::move(S);
        // A moved-from string has unspecified contents, so it is emptied explicitly.
        S.clear();
        return word;
    }
    std::string word = S.substr(0, space);
    S = Trim(std::string_view(S).substr(space));
    return word;
}

std::string NextUntilParen(std::string& S) {
    const size_t close = S.find(')');
    if (close == std::string::npos) {
        S = Trim(S);
        return std::string();
    }
    std::string head = S.substr(0, close + 1);
    S = Trim(std::string_view(S).substr(close + 1));
    return head;
}

std::string StripQuotes(std::string_view S) {
    if (!S.empty() && S.front() == kQuote) S.remove_prefix(1);
    // Tested after the front quote is gone, so a lone quote is removed once and gives an empty
    // string.
    if (!S.empty() && S.back() == kQuote) S.remove_suffix(1);
    return std::string(S);
}

bool IsIdentChar(char Ch) {
    return IsDigit(Ch) || (Ch >= 'A' && Ch <= 'Z') || Ch == '_' || (Ch >= 'a' && Ch <= 'z');
}

bool IsNotIdentChar(char Ch) {
    return !IsIdentChar(Ch);
}

bool IsWordChar(char Ch) {
    // The cast matters where char is signed: there byte 163 is negative and would not compare
    // equal to 163.
    return IsIdentChar(Ch) || Ch == kQuote || Ch == '$' || Ch == '[' ||
           static_cast<unsigned char>(Ch) == 163;
}

bool IsNotWordChar(char Ch) {
    return !IsWordChar(Ch);
}

namespace {
// Value is written only on success; all failures return before that.
template <typename F> bool tryStrTo(std::string_view S, F& Value) {
    while (!S.empty() && IsBlank(S.front())) S.remove_prefix(1);
    while (!S.empty() && IsBlank(S.back())) S.remove_suffix(1);
    // from_chars takes no leading plus, so it is dropped here. The minus test keeps "+-5" from
    // being read as -5.
    if (!S.empty() && S.front() == '+') {
        S.remove_prefix(1);
        if (!S.empty() && S.front() == '-') return false;
    }
    // Checked here so that from_chars sees only the forms above (no "inf", "nan" or hex).
    size_t i = 0, digits = 0;
    if (i < S.size() && S[i] == '-') ++i;
    while (i < S.size() && IsDigit(S[i])) ++i, ++digits;
    if (i < S.size() && S[i] == '.') {
        ++i;
        while (i < S.size() && IsDigit(S[i])) ++i, ++digits;
    }
    // Digits on both sides of the point are counted together, so ".5" and "3." pass while "." and
    // "-" fail.
    if (digits == 0) return false;
    if (i < S.size() && (S[i] == 'e' || S[i] == 'E')) {
        ++i;
        if (i < S.size() && (S[i] == '+' || S[i] == '-')) ++i;
        size_t expDigits = 0;
        while (i < S.size() && IsDigit(S[i])) ++i, ++expDigits;
        if (expDigits == 0) return false;
    }
    if (i != S.size()) return false;
    F v = 0;
    // Converted into a local, so a number out of range leaves Value as it was.
    const auto [end, ec] = std::from_chars(S.data(), S.data() + S.size(), v);
    if (ec != std::errc() || end != S.data() + S.size()) return false;
    Value = v;
    return true;
}

template <typename F> std::string floatToStr(F Value) {
    if (std::isnan(Value)) return "NAN";
    if (std::isinf(Value)) return Value < 0 ? "-INF" : "INF";
    // Also catches negative zero, which prints without a sign.
    if (Value == 0) return "0";
    // d.dddddddddddddde+XX: fifteen significant digits, rounded to nearest.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::scientific, 14);
    const std::string_view sci(buf, size_t(res.ptr - buf));
    const size_t epos = sci.find('e');
    const bool negative = sci.front() == '-';
    std::string digits;
    for (char c : sci.substr(0, epos))
        if (IsDigit(c)) digits += c;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    // Read after rounding, so a carry is already in it: 9.999999999999999 becomes
    // 1.00000000000000e+01 and prints as "10". The copy gives atoi the terminating zero that the
    // view lacks.
    const int exponent = std::atoi(std::string(sci.substr(epos + 1)).c_str());

    std::string out = negative ? "-" : "";
    if (exponent >= -4 && exponent <= 14) {
        if (exponent < 0) {
            out += "0.";
            // 0.00025 has digits "25" and exponent -4, so three zeros go in between.
            out.append(size_t(-exponent - 1), '0');
            out += digits;
        } else {
            const size_t whole = size_t(exponent) + 1;
            // 1200 has digits "12" and exponent 3: four whole places, two of them filled with
            // zeros. 123.45 has more digits than its three whole places and is split by the other
            // branch.
            if (digits.size() <= whole) {
                out += digits;
                out.append(whole - digits.size(), '0');
            } else {
                out += digits.substr(0, whole);
                out += '.';
                out += digits.substr(whole);
            }
        }
    } else {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'E';
        // to_string writes neither a plus nor leading zeros, so 2.5e-7 ends as "2.5E-7".
        out += std::to_string(exponent);
    }
    return out;
}
} // namespace

bool TryStrToFloat(std::string_view S, double& Value) {
    return tryStrTo(S, Value);
}

bool TryStrToExtended(std::string_view S, long double& Value) {
    // Plain decimals of up to 18 digits (what scripts hold): the digits as an integer divided
    // by a power of ten, both exact in a long double, so the one rounding is the division's,
    // as the full conversion's.
    std::string_view t = S;
    // Only a minus is handled here; a plus or blanks make the text not plain and leave it to
    // tryStrTo.
    const bool negative = !t.empty() && t.front() == '-';
    if (negative) t.remove_prefix(1);
    uint64_t digits = 0;
    // fraction is -1 until a point is seen, then counts the digits after it. "-2.50" gives digits
    // 250 and fraction 2, hence 250 / 100 with the sign put back.
    int count = 0, fraction = -1;
    // 19 characters are 18 digits and a point. 18 digits fit in 64 bits, and fraction cannot pass
    // the last entry of Tens.
    bool plain = !t.empty() && t.size() <= 19;
    for (size_t i = 0; plain && i < t.size(); ++i) {
        if (t[i] == '.' && fraction < 0) {
            fraction = 0;
        } else if (IsDigit(t[i]) && count < 18) {
            digits = digits * 10 + uint64_t(t[i] - '0');
            ++count;
            if (fraction >= 0) ++fraction;
        } else {
            plain = false;
        }
    }
    // A text without digits, such as ".", goes on to tryStrTo, which rejects it.
    if (plain && count > 0) {
        static constexpr long double Tens[] = {1e0L, 1e1L, 1e2L, 1e3L, 1e4L, 1e5L, 1e6L,
                                               1e7L, 1e8L, 1e9L, 1e10L, 1e11L, 1e12L, 1e13L,
                                               1e14L, 1e15L, 1e16L, 1e17L, 1e18L};
        long double v = (long double)digits;
        if (fraction > 0) v /= Tens[fraction];
        Value = negative ? -v : v;
        return true;
    }
    return tryStrTo(S, Value);
}

std::string FloatToStr(double Value) {
    return floatToStr(Value);
}

std::string ExtendedToStr(long double Value) {
    // Whole numbers and hundredths below 1E13 (what scripts compute) print exactly without
    // the general conversion: a value within 1E-17 of k / 100 rounds to it at 15 digits.
    if (std::isfinite(Value) && std::fabs(Value) < 1e13L) {
        // Below 1E13 the product stays under about 1E15, so the conversion to int64_t further down
        // cannot overflow.
        const long double k = std::rint(Value * 100); // only tells hundredths apart
        // The tolerance is relative, so a tiny value such as 1E-30 is not taken for zero: k is 0
        // there and the difference is the whole value. Only zero itself reaches the "0" below.
        if (std::fabs(Value - k / 100) <= std::fabs(Value) * 1e-17L) {
            const int64_t n = int64_t(k);
            if (n == 0) return "0";
            const uint64_t a = n < 0 ? uint64_t(-n) : uint64_t(n);
            std::string out = n < 0 ? "-" : "";
            out += std::to_string(a / 100);
            // 2.05 gives k = 205 and cents 5, printed as "05"; 2.5 gives cents 50, whose last zero
            // is dropped.
            const unsigned cents = unsigned(a % 100);
            if (cents != 0) {
                out += '.';
                out += char('0' + cents / 10);
                if (cents % 10 != 0) out += char('0' + cents % 10);
            }
            return out;
        }
    }
    return floatToStr(Value);
}
