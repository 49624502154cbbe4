#pragma once
// Saving what a cell shows as a picture (command 32843, "Save As..."): the save dialog
// with a JPEG and a BMP filter, the cell drawn at 512 x 512 pixels without the active
// cell's frame through the shared cell renderer, and the picture written through the
// picture writers, which replace a file only once the new one is complete. Any failure
// shows "Failed to save image file!".
//
// The series window calls SaveImageAs with its document, the active view's image and
// overlay, and a step that restores it and gives it the 512 x 512 client area and the
// 1 x 1 layout before the cell is drawn (GiveClientSize helps with the first part).

#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>
#include <string>

#include "display/render/PictureFile.h"

class CCellAnnotations;
class CImageState;
class CPixraDoc;
class QWidget;
class UiServices;

inline constexpr const char* kSaveFailedMessage = "Failed to save image file!";
inline constexpr QSize kExportSize{512, 512};

// What the user chose in the save dialog: the name as typed and the filter.
enum class ExportFilter { Jpeg, Bmp };
struct CSaveSelection {
    QString path;
    ExportFilter filter = ExportFilter::Jpeg;
};
// Shows a save dialog proposing `proposed`; none when cancelled.
using CSaveDialog = std::function<std::optional<CSaveSelection>(QWidget* parent, const QString& proposed)>;
// The platform's save dialog: filters "JPEG (*.jpg)" and "BMP (*.bmp)", an existing
// folder required, no overwrite question of its own (AskSavePath asks it).
std::optional<CSaveSelection> ShowSaveDialog(QWidget* parent, const QString& proposed);

// The picture format of a file name: ".jpg" or ".jpeg" in any letter case is JPEG,
// any other name BMP.
PictureFormat ExportFormatFor(const QString& path);

// Asks for the file to write: the chosen filter's suffix is added to a name without
// one, and then an existing file is replaced only when the user says so (otherwise the
// dialog comes again). None when the user cancels.
std::optional<QString> AskSavePath(QWidget* parent, UiServices& ui, const CSaveDialog& dialog);

// One cell as the image view draws it.
struct CExportCell {
    CImageState* state = nullptr; // none: an empty cell
    int overlayMode = 1;
    int levelCap = -1;
    CCellAnnotations* annotations = nullptr;
    QFont font;             // the host font of the overlay and annotations
    std::string layoutText; // the overlay layout definition
    int seriesImages = -1;  // the number of images of the series shown (-1: unknown)
};
// The cell's host font and the built-in layout.
CExportCell DefaultExportCell(CImageState* state, int overlayMode, int levelCap);

// The cell drawn at 512 x 512 pixels, one device pixel per pixel whatever the screen,
// without the active-cell frame. The state is fitted to that size, as the series
// window's new client area fits it. A null picture for an empty cell.
QImage RenderExportPicture(const CExportCell& cell);

// Writes `picture` to `path` in the format of its name; on failure (an empty picture
// included) shows the failure message and answers false.
[[nodiscard]] bool WriteExportPicture(const QImage& picture, const QString& path, UiServices& ui);

// Restores `window` (neither maximised nor minimised), moves it to (0, 0) of its parent
// and sizes it so that `client` gets `size`.
void GiveClientSize(QWidget& window, const QWidget& client, QSize size);

// The whole command: the dialog, then (with the wait cursor) `prepareWindow`, the
// drawing by `drawCell` and the writing. False when cancelled or failed.
struct CSaveAsSteps {
    CSaveDialog dialog = ShowSaveDialog;
    std::function<void()> prepareWindow;
    std::function<QImage()> drawCell;
};
bool SaveCellAs(QWidget* parent, UiServices& ui, const CSaveAsSteps& steps);

// The command for the image `imageIndex` of `document` with the given overlay.
bool SaveImageAs(QWidget* parent, UiServices& ui, CPixraDoc& document, int imageIndex, int overlayMode,
                 int levelCap, std::function<void()> prepareWindow = {}, CSaveDialog dialog = ShowSaveDialog,
                 CCellAnnotations* annotations = nullptr);
