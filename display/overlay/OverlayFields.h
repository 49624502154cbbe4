#pragma once
// The overlay's field table: a field name of the layout ("Patient_Name", "Echoes",
// "Position_Indicator_Top_First" ...) turned into the text shown, from the cell's
// image and its display state. Text is UTF-8; numbers never go through the C
// library's locale; dates and the series time use the system locale's short formats.

#include <QRect>
#include <QString>

#include <array>
#include <string>
#include <string_view>

#include "pixels/CImagePlane.h"

namespace dcm {
class CDicomImage;
}
class CImageState;

// The value of a field text (its first word is the name; the rest is ignored); an
// unknown name gives "Unknown Dicom Tag " and the whole field text. A missing
// attribute that the image reports as an error gives the empty value. `client` is the
// cell's client rectangle (for the pan fields); `seriesImages` the number of images of
// the series shown (the slice total of an image that tells none; -1 unknown); the zoom
// is shown in logical pixels, the state's device zoom divided by `devicePixelRatio`.
std::string OverlayFieldValue(const dcm::CDicomImage& image, const CImageState& state, const QRect& client,
                              int seriesImages, std::string_view field, double devicePixelRatio = 1.0);

// A time format without its seconds: each "s" or "ss" goes, with the run of characters
// other than letters and quotes just before it ("HH:mm:ss" gives "HH:mm", "h.mm.ss AP"
// gives "h.mm AP").
QString WithoutSeconds(const QString& timeFormat);

// The first and second letter of one side ("A", "P", "L", "R", "F", "H" or empty).
struct CSideLetters {
    std::string first;
    std::string second;
    bool operator==(const CSideLetters&) const = default;
};
// Screen sides in the order top, left, bottom, right.
using CScreenLetters = std::array<CSideLetters, 4>;

// The letters of the four screen sides for an image whose columns run along `row` and
// rows along `column` (patient coordinates), shown in orientation 0 to 7. A direction
// of length 0 or not finite gives its two sides no letters.
CScreenLetters PositionLetters(const CVector3& row, const CVector3& column, int orientation);
