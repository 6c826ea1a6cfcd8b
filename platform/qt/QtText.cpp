/*
 * Goes through UTF-8 in both directions, joining the Windows-1252 converters to QString's own
 * UTF-8 functions.
 */
#include "platform/qt/QtText.h"

#include "platform/Text1252.h"

QString ToQString(std::string_view cp1252) {
    const std::string utf8 = Cp1252ToUtf8(cp1252);
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

std::string FromQString(const QString& s) {
    const QByteArray utf8 = s.toUtf8();
    std::string out;
    Utf8ToCp1252(std::string_view(utf8.constData(), size_t(utf8.size())), out);
    return out;
}
