#include "archive/u_UtilText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace {
constexpr char kQuote = '"';

bool IsBlank(char Ch) {
    return static_cast<unsigned char>(Ch) <= 32;
}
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
    S = TrimView(S.substr(space));
    return word;
}

std::string NextWord(std::string& S) {
    if (!S.empty() && S[0] == kQuote) {
        const size_t close = S.find(kQuote, 1);
        if (close == std::string::npos) return S; // unclosed: the whole text, S unchanged
        std::string word = S.substr(0, close + 1);
        S = Trim(std::string_view(S).substr(close + 1));
        return word;
    }
    const size_t space = S.find(' ');
    if (space == std::string::npos) {
        std::string word = std::move(S);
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
    return IsIdentChar(Ch) || Ch == kQuote || Ch == '$' || Ch == '[' ||
           static_cast<unsigned char>(Ch) == 163;
}

bool IsNotWordChar(char Ch) {
    return !IsWordChar(Ch);
}

namespace {
template <typename F> bool tryStrTo(std::string_view S, F& Value) {
    while (!S.empty() && IsBlank(S.front())) S.remove_prefix(1);
    while (!S.empty() && IsBlank(S.back())) S.remove_suffix(1);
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
    const auto [end, ec] = std::from_chars(S.data(), S.data() + S.size(), v);
    if (ec != std::errc() || end != S.data() + S.size()) return false;
    Value = v;
    return true;
}

template <typename F> std::string floatToStr(F Value) {
    if (std::isnan(Value)) return "NAN";
    if (std::isinf(Value)) return Value < 0 ? "-INF" : "INF";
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
    const int exponent = std::atoi(std::string(sci.substr(epos + 1)).c_str());

    std::string out = negative ? "-" : "";
    if (exponent >= -4 && exponent <= 14) {
        if (exponent < 0) {
            out += "0.";
            out.append(size_t(-exponent - 1), '0');
            out += digits;
        } else {
            const size_t whole = size_t(exponent) + 1;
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
        out += std::to_string(exponent);
    }
    return out;
}
} // namespace

bool TryStrToFloat(std::string_view S, double& Value) {
    return tryStrTo(S, Value);
}

bool TryStrToExtended(std::string_view S, long double& Value) {
    return tryStrTo(S, Value);
}

std::string FloatToStr(double Value) {
    return floatToStr(Value);
}

std::string ExtendedToStr(long double Value) {
    return floatToStr(Value);
}
