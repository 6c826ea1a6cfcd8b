#pragma once
// Scanning of script text: words taken off the front of a line, and the character classes
// of the editor. Text is Windows-1252 bytes; ASCII-only upper-casing and case-insensitive
// comparison are in platform/Text1252.h.
#include <string>
#include <string_view>

// A byte of code 32 (space) or less.
inline bool IsBlank(char Ch) {
    return static_cast<unsigned char>(Ch) <= 32;
}

// Without every leading and trailing byte of code 32 (space) or less; bytes from 128 up stay.
std::string Trim(std::string_view S);
std::string_view TrimView(std::string_view S);

// Takes the next word off the front of S and returns it. A word is a quoted string (from a
// leading '"' to the next '"', both kept) or the bytes before the first space (tabs belong to
// the word); what follows is trimmed into S. A quote that never closes makes the whole of S
// the word and leaves S unchanged.
std::string NextWord(std::string& S);
// NextWord on a view of the text (the word and the rest are views of the same bytes).
std::string_view NextWordView(std::string_view& S);
// Takes everything up to and including the first ')' off the front of S; the rest is trimmed
// into S. Without a ')' the result is empty and S is trimmed.
std::string NextUntilParen(std::string& S);
// S without one leading and then one trailing '"'.
std::string StripQuotes(std::string_view S);

// '0'-'9', 'A'-'Z', '_', 'a'-'z'.
bool IsIdentChar(char Ch);
bool IsNotIdentChar(char Ch);
// '"', '$', '0'-'9', 'A'-'Z', '[', '_', 'a'-'z' and byte 163 (the pound sign).
bool IsWordChar(char Ch);
bool IsNotWordChar(char Ch);

// Numbers in script text, with "." as the decimal separator whatever the user's locale.
// TryStrToFloat accepts surrounding blanks (bytes up to 32), a sign, digits with an optional
// fraction and an optional exponent ("1", "-2.5", ".5", "3.", "1e-3"); anything else, and
// values beyond double's range, give false and leave Value alone.
bool TryStrToFloat(std::string_view S, double& Value);
// Up to 15 significant digits without trailing zeros: fixed notation ("0.0001", "-2.5",
// "123456789012345") when the decimal exponent lies in -4..14, otherwise "1.5E20", "1E-5".
// NaN and the infinities give "NAN", "INF" and "-INF".
std::string FloatToStr(double Value);
// The same for the script interpreter's extended floats (parsed and printed at long double
// precision, printed with 15 significant digits).
bool TryStrToExtended(std::string_view S, long double& Value);
std::string ExtendedToStr(long double Value);
