/*
 * Exports one image cell as a picture file. AskSavePath repeats a replaceable dialog until it has
 * a suffixed path the user agrees to write. RenderExportPicture draws the cell at kExportSize
 * through the overlay layout engine and the cell renderer. WriteExportPicture picks the writer
 * from the path's suffix. SaveCellAs runs these steps in that order and stores the folder in
 * QSettings only after a successful write, so ExportStartFolder opens there next time. SaveImageAs
 * supplies the drawing step for one image of a document.
 */
#include "display/widgets/PictureExport.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "annotate/ProgramText.h"
#include "display/CImageState.h"
#include "display/CPixraDoc.h"
#include "display/CSeriesImage.h"
#include "display/UiServices.h"
#include "display/overlay/CLayoutEngine.h"
#include "display/overlay/OverlayFonts.h"
#include "display/render/CCellLayoutHost.h"
#include "display/render/CCellRenderer.h"

namespace {

struct CFilter {
    ExportFilter filter;
    const char* name;
    const char* suffix;
};
// The order here is the dialog's filter order. FilterOf falls back to the first entry for a value
// not listed.
constexpr CFilter kFilters[] = {
    {ExportFilter::Jpeg, "JPEG (*.jpg)", ".jpg"},
    {ExportFilter::Bmp, "BMP (*.bmp)", ".bmp"},
    {ExportFilter::Png, "PNG (*.png)", ".png"},
};

const CFilter& FilterOf(ExportFilter filter) {
    for (const CFilter& f : kFilters)
        if (f.filter == filter)
            return f;
    return kFilters[0];
}

QString WithFilterSuffix(const CSaveSelection& selection) {
    // A known suffix wins over the filter. "scan.PNG" stays as typed under the JPEG filter. "scan"
    // under BMP becomes "scan.bmp", and "scan.tif" under PNG becomes "scan.tif.png".
    if (ExportFormatFor(selection.path))
        return selection.path;
    return selection.path + QLatin1String(FilterOf(selection.filter).suffix);
}

const QString kOrganisation = QStringLiteral("Orvane");
const QString kApplication = QStringLiteral("Pixra");
const QString kLastFolderKey = QStringLiteral("Export/LastFolder");

} // namespace

std::optional<CSaveSelection> ShowSaveDialog(QWidget* parent, const QString& folder,
                                             const QString& proposed) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QStringList names;
    for (const CFilter& f : kFilters)
        names << QLatin1String(f.name);
    dialog.setNameFilters(names);
    // The suffix is added and the overwrite question asked by AskSavePath, so that both
    // happen in the same order on every platform.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setDirectory(folder);
    if (!proposed.isEmpty())
        dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    CSaveSelection selection;
    selection.path = dialog.selectedFiles().front();
    // The filter is matched by its display name. When none matches, the selection keeps its JPEG
    // default.
    for (const CFilter& f : kFilters)
        if (dialog.selectedNameFilter() == QLatin1String(f.name))
            selection.filter = f.filter;
    return selection;
}

QString ExportStartFolder() {
    // A remembered folder that no longer exists is passed over, as is an empty or missing Pictures
    // location, ending at the home folder.
    const QString last = QSettings(kOrganisation, kApplication).value(kLastFolderKey).toString();
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir())
        return pictures;
    return QDir::homePath();
}

void RememberExportFolder(const QString& savedPath) {
    // Only the folder is stored, as an absolute path, under the same organisation, application and
    // key that ExportStartFolder reads.
    QSettings(kOrganisation, kApplication).setValue(kLastFolderKey, QFileInfo(savedPath).absolutePath());
}

std::optional<PictureFormat> ExportFormatFor(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png"))
        return PictureFormat::Png;
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return PictureFormat::Jpeg;
    if (suffix == QLatin1String("bmp"))
        return PictureFormat::Bmp;
    return std::nullopt;
}

std::optional<QString> AskSavePath(QWidget* parent, UiServices& ui, const CSaveDialog& dialog,
                                   const QString& folder) {
    QString proposed;
    for (;;) {
        const auto selection = dialog(parent, folder, proposed);
        if (!selection || selection->path.isEmpty())
            return std::nullopt;
        const QString path = WithFilterSuffix(*selection);
        const QFileInfo target(path);
        // The existence check is made on the suffixed name, the one that will actually be written.
        if (!target.exists())
            return path;
        const QString question =
            QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(target.fileName());
        if (ui.ShowMessage(ToProgramText(question), MessageIcon::Warning, MessageButtons::YesNo) ==
            MessageResult::Yes)
            return path;
        // After a No the dialog comes back in the same folder, proposing the suffixed name so the
        // user can edit it rather than retype it.
        proposed = path;
    }
}

CExportCell DefaultExportCell(CImageState* state, int overlayMode, int levelCap) {
    CExportCell cell;
    cell.state = state;
    cell.overlayMode = overlayMode;
    cell.levelCap = levelCap;
    cell.font = OverlayFont("Verdana", 13);
    cell.layoutText = BuiltinLayoutText();
    return cell;
}

QImage RenderExportPicture(const CExportCell& cell) {
    // An empty cell yields a null image, which WriteExportPicture reports as a failed save.
    if (cell.state == nullptr)
        return {};
    CImageState& state = *cell.state;
    // The picture is a cell of its own: the cells on the screen keep their fit.
    const CImageState::CPictureScope scope(state);
    (void)state.FitToCell(kExportSize.width(), kExportSize.height());

    // The overlay as the view has it, for a cell of this size.
    CCellLayoutHost host;
    host.SetImageState(&state);
    host.SetClientRect(QRect(QPoint(0, 0), kExportSize));
    host.SetFont(cell.font);
    host.SetSeriesImageCount(cell.seriesImages);
    CLayoutEngine overlay(host, cell.layoutText);
    overlay.LoadLayouts();
    overlay.SetOverlayMode(cell.overlayMode, cell.levelCap);

    // The renderer's own annotations are the state's: clip, measurements, statistics.
    CCellRenderer renderer;
    renderer.SetFont(cell.font);
    renderer.SetOverlay(&overlay);
    // The scope object is still alive here, so the renderer sees the state fitted to 512 x 512.
    return renderer.RenderCell(&state, kExportSize, 1.0);
}

bool WriteExportPicture(const QImage& picture, const QString& path, UiServices& ui) {
    QString error;
    const auto format = ExportFormatFor(path);
    // The checks run in order: a null picture, then an unknown suffix, then the writer itself.
    // Whatever the cause, the same fixed message is shown.
    if (picture.isNull() || !format || !WritePicture(picture, path, *format, &error)) {
        ui.ShowMessage(kSaveFailedMessage, MessageIcon::Error, MessageButtons::Ok);
        return false;
    }
    return true;
}

bool SaveCellAs(QWidget* parent, UiServices& ui, const CSaveAsSteps& steps) {
    const auto path = AskSavePath(parent, ui, steps.dialog, ExportStartFolder());
    if (!path)
        return false;
    // The wait cursor is held from here to the return, so it covers drawing and writing but not
    // the dialog.
    const CWaitCursor wait(ui);
    // Without a drawing step the picture is null, which ends in the failure message.
    const QImage picture = steps.drawCell ? steps.drawCell() : QImage();
    if (!WriteExportPicture(picture, *path, ui))
        return false;
    // Reached only after a successful write, so a cancelled or failed save leaves the remembered
    // folder as it was.
    RememberExportFolder(*path);
    return true;
}

bool SaveImageAs(QWidget* parent, UiServices& ui, CPixraDoc& document, int imageIndex, int overlayMode,
                 int levelCap, const CSaveDialog& dialog) {
    CSaveAsSteps steps;
    steps.dialog = dialog;
    // The lambda captures by reference. SaveCellAs calls it before returning, while the document
    // and the arguments still exist.
    steps.drawCell = [&] {
        // Looked up after the dialog: the image must still be there.
        CSeriesImage* entry = document.GetImage(imageIndex);
        // An index that no longer finds an image gives a cell without state, hence a null picture
        // and the failure message.
        CExportCell cell =
            DefaultExportCell(entry != nullptr ? &entry->state() : nullptr, overlayMode, levelCap);
        cell.seriesImages = document.GetImageCount();
        return RenderExportPicture(cell);
    };
    return SaveCellAs(parent, ui, steps);
}
