#pragma once
// Saving what a cell shows as a picture (command 32843, "Save As..."): the save dialog
// with a JPEG, a BMP and a PNG filter, opening in the folder last saved to; the cell
// drawn as a cell of its own of 512 x 512 pixels, without the active cell's frame,
// through the shared cell renderer (image, clip, measurements, statistics, overlay);
// and the picture written through the picture writers, which replace a file only once
// the new one is complete. Any failure shows "Failed to save image file!".
//
// The series window is left as it is: the picture is not taken from its cells, and the
// image's state is fitted to the picture only while it is drawn.

#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>
#include <string>

#include "display/render/PictureFile.h"

class CImageState;
class CPixraDoc;
class QWidget;
class UiServices;

inline constexpr const char* kSaveFailedMessage = "Failed to save image file!";
inline constexpr QSize kExportSize{512, 512};

// What the user chose in the save dialog: the name as typed and the filter.
enum class ExportFilter { Jpeg, Bmp, Png };
struct CSaveSelection {
    QString path;
    ExportFilter filter = ExportFilter::Jpeg;
};
// Shows a save dialog that opens in `folder`, proposing the file `proposed` (empty the
// first time); none when cancelled.
using CSaveDialog = std::function<std::optional<CSaveSelection>(QWidget* parent, const QString& folder,
                                                                const QString& proposed)>;
// The platform's save dialog: filters "JPEG (*.jpg)", "BMP (*.bmp)" and "PNG (*.png)",
// no overwrite question of its own (AskSavePath asks it).
std::optional<CSaveSelection> ShowSaveDialog(QWidget* parent, const QString& folder, const QString& proposed);

// The folder the dialog opens in: the folder last saved to while it exists, else the
// user's Pictures folder (the home folder when there is none). Never the current
// folder, which is the medium's.
QString ExportStartFolder();
// Remembers the folder of a picture just saved (setting "Export/LastFolder").
void RememberExportFolder(const QString& savedPath);

// The picture format of a file name: ".png" PNG, ".jpg" or ".jpeg" JPEG, ".bmp" BMP,
// in any letter case; none for any other name.
std::optional<PictureFormat> ExportFormatFor(const QString& path);

// Asks for the file to write, the dialog opening in `folder`: a name without a known
// suffix gets the chosen filter's, and then an existing file is replaced only when the
// user says so (otherwise the dialog comes again). None when the user cancels.
std::optional<QString> AskSavePath(QWidget* parent, UiServices& ui, const CSaveDialog& dialog,
                                   const QString& folder);

// One cell as the image view draws it.
struct CExportCell {
    CImageState* state = nullptr; // none: an empty cell
    int overlayMode = 1;
    int levelCap = -1;
    QFont font;             // the host font of the overlay and annotations
    std::string layoutText; // the overlay layout definition
    int seriesImages = -1;  // the number of images of the series shown (-1: unknown)
};
// The cell's host font and the built-in layout.
CExportCell DefaultExportCell(CImageState* state, int overlayMode, int levelCap);

// The cell drawn as a cell of 512 x 512 pixels, one device pixel per pixel whatever the
// screen, without the active-cell frame, with the image's clip, measurements and
// statistics. The state is fitted to that size for the drawing only: its geometry and
// built pictures are as before afterwards. A null picture for an empty cell.
QImage RenderExportPicture(const CExportCell& cell);

// Writes `picture` to `path` in the format of its name; on failure (an empty picture
// or a name without a known suffix included) shows the failure message and answers false.
[[nodiscard]] bool WriteExportPicture(const QImage& picture, const QString& path, UiServices& ui);

// The whole command: the dialog, then (with the wait cursor) the drawing by `drawCell`
// and the writing; the folder is remembered once the picture is saved. False when
// cancelled or failed.
struct CSaveAsSteps {
    CSaveDialog dialog = ShowSaveDialog;
    std::function<QImage()> drawCell;
};
bool SaveCellAs(QWidget* parent, UiServices& ui, const CSaveAsSteps& steps);

// The command for the image `imageIndex` of `document` with the given overlay.
bool SaveImageAs(QWidget* parent, UiServices& ui, CPixraDoc& document, int imageIndex, int overlayMode,
                 int levelCap, const CSaveDialog& dialog = ShowSaveDialog);
