#pragma once
// Names and script text stay Windows-1252 bytes; these convert them for the UI and disk.
#include <string>
#include <string_view>

// ASCII-only upper-casing: a-z become A-Z, every other byte stays.
inline char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
std::string UpperCase(std::string_view s);
bool SameText(std::string_view a, std::string_view b);
int CompareText(std::string_view a, std::string_view b);

// Windows-1252 bytes to UTF-8; undefined code points map to the C1 control of the same value.
std::string Cp1252ToUtf8(std::string_view s);
// UTF-8 to Windows-1252; characters without a Windows-1252 form become '?'.
// Returns false (and leaves out nothing) when the input is not valid UTF-8.
bool Utf8ToCp1252(std::string_view s, std::string& out);
// A name read from disk: UTF-8 when it decodes, else the bytes as they are.
std::string DiskNameToCp1252(std::string_view s);
