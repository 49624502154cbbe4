/*
 * Converts the program's UTF-8 strings to QString through the shared codec, and back through Qt's
 * own UTF-8 encoder.
 */
#include "annotate/ProgramText.h"

#include "dcm/TextCodec.h"

QString FromProgramText(std::string_view text) {
    const std::u16string wide = dcm::Utf8ToUtf16(text);
    return QString(reinterpret_cast<const QChar*>(wide.data()), static_cast<qsizetype>(wide.size()));
}

std::string ToProgramText(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}
