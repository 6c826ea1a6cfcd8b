#pragma once
// Names and script text are Windows-1252 bytes; Qt wants Unicode. One conversion each way.
#include <QString>
#include <string>
#include <string_view>

QString ToQString(std::string_view cp1252);
// Characters without a Windows-1252 form become '?'.
std::string FromQString(const QString& s);
