#include "display/widgets/PictureExport.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QWidget>

#include "annotate/overlay/CLayoutEngine.h"
#include "annotate/overlay/OverlayFonts.h"
#include "annotate/Text1252.h"
#include "display/CImageState.h"
#include "display/CPixraDoc.h"
#include "display/CSeriesImage.h"
#include "display/UiServices.h"
#include "display/render/CCellLayoutHost.h"
#include "display/render/CCellRenderer.h"

namespace {

const QString kJpegFilter = QStringLiteral("JPEG (*.jpg)");
const QString kBmpFilter = QStringLiteral("BMP (*.bmp)");

QString WithFilterSuffix(const CSaveSelection& selection) {
    if (!QFileInfo(selection.path).suffix().isEmpty())
        return selection.path;
    return selection.path +
           (selection.filter == ExportFilter::Bmp ? QStringLiteral(".bmp") : QStringLiteral(".jpg"));
}

} // namespace

std::optional<CSaveSelection> ShowSaveDialog(QWidget* parent, const QString& proposed) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({kJpegFilter, kBmpFilter});
    // The suffix is added and the overwrite question asked by AskSavePath, so that both
    // happen in the same order on every platform.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!proposed.isEmpty())
        dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    CSaveSelection selection;
    selection.path = dialog.selectedFiles().front();
    selection.filter = dialog.selectedNameFilter() == kBmpFilter ? ExportFilter::Bmp : ExportFilter::Jpeg;
    return selection;
}

PictureFormat ExportFormatFor(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") ? PictureFormat::Jpeg
                                                                             : PictureFormat::Bmp;
}

std::optional<QString> AskSavePath(QWidget* parent, UiServices& ui, const CSaveDialog& dialog) {
    QString proposed;
    for (;;) {
        const auto selection = dialog(parent, proposed);
        if (!selection || selection->path.isEmpty())
            return std::nullopt;
        const QString path = WithFilterSuffix(*selection);
        const QFileInfo target(path);
        if (!target.exists())
            return path;
        const QString question =
            QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(target.fileName());
        if (ui.ShowMessage(ToWindows1252(question), MessageIcon::Warning, MessageButtons::YesNo) ==
            MessageResult::Yes)
            return path;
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
    if (cell.state == nullptr)
        return {};
    CImageState& state = *cell.state;
    state.FitToCell(kExportSize.width(), kExportSize.height());

    // The overlay as the view has it, for a cell of this size.
    CCellLayoutHost host;
    host.SetImageState(&state);
    host.SetClientRect(QRect(QPoint(0, 0), kExportSize));
    host.SetFont(cell.font);
    host.SetSeriesImageCount(cell.seriesImages);
    CLayoutEngine overlay(host, cell.layoutText);
    overlay.LoadLayouts();
    overlay.SetOverlayMode(cell.overlayMode, cell.levelCap);

    CCellRenderer renderer;
    renderer.SetFont(cell.font);
    renderer.SetOverlay(&overlay);
    renderer.SetAnnotations(cell.annotations);
    return renderer.RenderCell(&state, kExportSize, 1.0);
}

bool WriteExportPicture(const QImage& picture, const QString& path, UiServices& ui) {
    QString error;
    if (picture.isNull() || !WritePicture(picture, path, ExportFormatFor(path), &error)) {
        ui.ShowMessage(kSaveFailedMessage, MessageIcon::Error, MessageButtons::Ok);
        return false;
    }
    return true;
}

void GiveClientSize(QWidget& window, const QWidget& client, QSize size) {
    if (window.isMaximized() || window.isMinimized())
        window.showNormal();
    window.resize(window.size() + (size - client.size()));
    window.move(0, 0);
}

bool SaveCellAs(QWidget* parent, UiServices& ui, const CSaveAsSteps& steps) {
    const auto path = AskSavePath(parent, ui, steps.dialog);
    if (!path)
        return false;
    const CWaitCursor wait(ui);
    if (steps.prepareWindow)
        steps.prepareWindow();
    const QImage picture = steps.drawCell ? steps.drawCell() : QImage();
    return WriteExportPicture(picture, *path, ui);
}

bool SaveImageAs(QWidget* parent, UiServices& ui, CPixraDoc& document, int imageIndex, int overlayMode,
                 int levelCap, std::function<void()> prepareWindow, CSaveDialog dialog,
                 CCellAnnotations* annotations) {
    CSaveAsSteps steps;
    steps.dialog = std::move(dialog);
    steps.prepareWindow = std::move(prepareWindow);
    steps.drawCell = [&] {
        // Looked up after the window was prepared: the image must still be there.
        CSeriesImage* entry = document.GetImage(imageIndex);
        CExportCell cell =
            DefaultExportCell(entry != nullptr ? &entry->state() : nullptr, overlayMode, levelCap);
        cell.annotations = annotations;
        cell.seriesImages = document.GetImageCount();
        return RenderExportPicture(cell);
    };
    return SaveCellAs(parent, ui, steps);
}
