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

// DejaVu has no Chinese, Japanese or Korean. Their characters come from WenQuanYi Micro
// Hei (fonts-wqy-microhei): one file of 5 MB with the unified ideographs, kana, the
// half-width katakana and every Hangul syllable, where Noto CJK takes 90 MB. Optional:
// without it those characters show as boxes and nothing else changes.
constexpr const char* kCjkFace = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
constexpr const char* kCjkSans = "WenQuanYi Micro Hei";
constexpr const char* kCjkMono = "WenQuanYi Micro Hei Mono";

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
    const bool cjk = QFile::exists(QString::fromLatin1(kCjkFace)) &&
                     QFontDatabase::addApplicationFont(QString::fromLatin1(kCjkFace)) >= 0;
    // Qt looks for the characters a face lacks in the family's substitutes before it asks
    // the platform (fontconfig, which pixra-render's platform does not have), so they come
    // from this file everywhere. DejaVu stays the face: what it has is drawn as before.
    const auto substitute = [cjk](const char* face, const char* dejaVu, const char* cjkFace) {
        QFont::insertSubstitution(QString::fromLatin1(face), QString::fromLatin1(dejaVu));
        if (cjk) {
            QFont::insertSubstitution(QString::fromLatin1(face), QString::fromLatin1(cjkFace));
            QFont::insertSubstitution(QString::fromLatin1(dejaVu), QString::fromLatin1(cjkFace));
        }
    };
    for (const char* face : {"Verdana", "Small Fonts", "MS Sans Serif"})
        substitute(face, kSans, kCjkSans);
    substitute("Terminal", kMono, kCjkMono);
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
