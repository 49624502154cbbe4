// The series window's part of the habits from other viewers: one image alone on a
// double click and back.
#include "annotate/ProgramText.h"
#include "app/CChildFrame.h"
#include "app/DropDownMenus.h"
#include "dcm/CharacterSets.h"
#include "dcm/image.h"
#include "dcm/tags.h"
#include "display/CPixraDoc.h"
#include "display/CSeriesImage.h"
#include "display/widgets/CGridSplitter.h"
#include "display/widgets/CPixraView.h"

// When m_singleCellReturn holds a saved layout, this restores that layout and returns. Otherwise
// it records the current grid in m_singleCellReturn and shows only the image of `view` in a 1x1
// layout. So two calls in a row go there and back.
void CChildFrame::ToggleSingleCell(CPixraView& view) {
    if (m_singleCellReturn) {
        // A copy of the saved layout, so the steps below read their own values rather than the
        // member.
        const CSavedLayout saved = *m_singleCellReturn;
        SetLayout(saved.rows, saved.columns);
        // The same images as before, as far as the series still has them.
        std::vector<int> cells = saved.cells;
        // Cells whose image the series no longer has become empty. For example, with 5 images
        // left, a saved index 7 becomes kEmpty while index 3 stays.
        for (int& image : cells)
            if (image >= m_document->GetImageCount())
                image = CBrowseModel::kEmpty;
        ShowCells(cells);
        // The active cell is set again only when that row and column still hold an image view
        // after the refill.
        if (saved.active && GetView(saved.active->row, saved.active->column))
            m_grid->SetActivePane(saved.active->row, saved.active->column);
        AfterRefill();
        return;
    }
    // A 1x1 grid has nothing to collapse, so nothing is saved and the next call still starts from
    // this branch.
    if (rows() == 1 && columns() == 1)
        return;
    // Cells are recorded in reading order. A 2x2 grid gives the images of (0,0), (0,1), (1,0) and
    // (1,1).
    CSavedLayout saved{rows(), columns(), {}, std::nullopt};
    for (int r = 0; r < rows(); ++r)
        for (int c = 0; c < columns(); ++c)
            saved.cells.push_back(ImageIndexAt(r, c));
    int ar = 0;
    int ac = 0;
    // The active cell is kept only when the active pane is an image view; otherwise `active` stays
    // empty and is not restored.
    if (qobject_cast<CPixraView*>(m_grid->GetActivePane(&ar, &ac)))
        saved.active = CGridCell{ar, ac};
    // Read before the layout changes: the view may go with it.
    const int image = view.imageIndex();
    SetLayout(1, 1);
    ShowCells({image});
    m_grid->SetActivePane(0, 0);
    AfterRefill();
    // Stored last, after the single cell is shown, so the next call takes the restore branch.
    m_singleCellReturn = saved;
}

// Looks through the drop-down menu of the Clip, Measure or Statistic button for the item whose
// mouse mode equals `mode`. It answers with the first match, or nothing for other buttons or when
// no item matches. Items of 0 are skipped, and ModeOfCommand must accept an item before its mode
// is compared.
std::optional<CommandId> CChildFrame::ToolOfButton(CommandId button, MouseMode mode) {
    // The buttons whose menus hold mouse tools.
    if (button != CommandId::Clip && button != CommandId::Measure && button != CommandId::Statistic)
        return std::nullopt;
    const int menuId = MenuOfButton(button);
    for (const int item : DropDownMenuItems(menuId)) {
        MouseMode itemMode{};
        if (item != 0 && CPixraView::ModeOfCommand(static_cast<CommandId>(item), itemMode) &&
            itemMode == mode)
            return static_cast<CommandId>(item);
    }
    return std::nullopt;
}

// The patient title, followed by " - " and the text of the LO element at that tag of the first
// image when the series has an image, the element exists and its decoded, trimmed text is not
// empty. For example, "Doe" with "Chest" gives "Doe - Chest".
QString CChildFrame::ComputeTitle() const {
    const QString title = ComputePatientTitle();
    const CSeriesImage* first = m_document->GetImage(0);
    if (!first)
        return title;
    const dcm::CDicomImage& image = first->image();
    const auto* element = dynamic_cast<const dcm::CDicomTag_LO*>(image.FindTag(dcm::MakeTag(0x0008, 0x103E)));
    if (!element)
        return title;
    // The raw bytes are decoded with the image's specific character set before trimming, so a
    // value of only spaces counts as empty.
    const QString description =
        FromProgramText(dcm::DecodeText(element->RawText(), image.GetSpecificCharacterSet())).trimmed();
    return description.isEmpty() ? title : title + QStringLiteral(" - ") + description;
}
