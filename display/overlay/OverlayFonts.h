#pragma once
// The faces the overlay measures and draws with. The layout names Windows faces
// ("Verdana", "Small Fonts", "Terminal", "MS Sans Serif"); they stand for DejaVu
// faces loaded from known files, so that text measures the same on every machine.
// Chinese, Japanese and Korean, which DejaVu lacks, come from a CJK face loaded the same
// way, as the fallback of every one of those faces.

#include <QFont>
#include <QString>

#include <string>
#include <string_view>

// Loads the DejaVu faces and the CJK face (optional) and inserts the substitutions. Needs a QGuiApplication.
// False, with a message naming the missing file, when a required face is missing.
[[nodiscard]] bool LoadOverlayFonts(QString* error);

// A font of the face a layout names (through the substitutions) and a height in pixels.
QFont OverlayFont(std::string_view face, int pixelSize);
// The same face change on an existing font (its weight, slant and underline kept).
void SetOverlayFace(QFont& font, std::string_view face);

// The built-in layout text (resource LAYOUT 200); empty when the resource is missing.
std::string BuiltinLayoutText();
