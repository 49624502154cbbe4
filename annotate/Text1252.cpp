/*
 * Converts between Windows-1252 bytes and QString in both directions through the shared codec,
 * passing QString's UTF-16 units to and from it directly.
 */
#include "annotate/Text1252.h"

#include "dcm/TextCodec.h"

QString FromWindows1252(std::string_view text) {
    const std::u16string wide = dcm::Windows1252ToUtf16(text);
    return QString(reinterpret_cast<const QChar*>(wide.data()), static_cast<qsizetype>(wide.size()));
}

std::string ToWindows1252(const QString& text) {
    return dcm::Utf16ToWindows1252(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                       static_cast<std::size_t>(text.size())));
}
