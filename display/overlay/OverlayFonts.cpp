#include "display/overlay/OverlayFonts.h"

#include <QFile>
#include <QFontDatabase>

#include "annotate/ProgramText.h"
#include "resources/ResourceTable.h"

namespace {

constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu/";
// The faces of fonts-dejavu-core; the overlay cannot do without them.
constexpr const char* kRequiredFaces[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf",
                                          "DejaVuSansMono-Bold.ttf"};
// The slanted faces come with fonts-dejavu-extra; without them Qt slants the upright
// faces, which keep the same advances.
constexpr const char* kOptionalFaces[] = {"DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf",
                                          "DejaVuSansMono-Oblique.ttf", "DejaVuSansMono-BoldOblique.ttf"};

constexpr const char* kSans = "DejaVu Sans";
constexpr const char* kMono = "DejaVu Sans Mono";

bool AddFace(const QString& path, QString* error) {
    if (QFontDatabase::addApplicationFont(path) >= 0)
        return true;
    if (error)
        *error = QStringLiteral("Cannot load the overlay font %1 (package fonts-dejavu-core)").arg(path);
    return false;
}

QString FamilyOf(std::string_view face) {
    const QString name = FromProgramText(face);
    const QString substitute = QFont::substitute(name);
    return substitute.isEmpty() ? name : substitute;
}

} // namespace

bool LoadOverlayFonts(QString* error) {
    static bool loaded = false;
    if (loaded)
        return true;
    for (const char* file : kRequiredFaces)
        if (!AddFace(QString::fromLatin1(kFontFolder) + QString::fromLatin1(file), error))
            return false;
    for (const char* file : kOptionalFaces) {
        const QString path = QString::fromLatin1(kFontFolder) + QString::fromLatin1(file);
        if (QFile::exists(path))
            QFontDatabase::addApplicationFont(path);
    }
    for (const char* face : {"Verdana", "Small Fonts", "MS Sans Serif"})
        QFont::insertSubstitution(QString::fromLatin1(face), QString::fromLatin1(kSans));
    QFont::insertSubstitution(QStringLiteral("Terminal"), QString::fromLatin1(kMono));
    loaded = true;
    return true;
}

QFont OverlayFont(std::string_view face, int pixelSize) {
    QFont font(FamilyOf(face));
    font.setPixelSize(pixelSize);
    // Hinting would make advances depend on the machine's font configuration.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

void SetOverlayFace(QFont& font, std::string_view face) {
    font.setFamily(FamilyOf(face));
}

std::string BuiltinLayoutText() {
    const auto bytes = pixra::CResourceTable::Builtin().Find("LAYOUT", 200);
    if (!bytes)
        return {};
    return std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size());
}
