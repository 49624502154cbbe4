// The series window's part in linked series and reference lines: what its active image
// is to the other windows, following another window's position, and the line of another
// window's plane over its views.
#include <algorithm>

#include "app/CChildFrame.h"
#include "display/CPixraDoc.h"
#include "display/CSeriesImage.h"
#include "display/widgets/CGridSplitter.h"
#include "display/widgets/CPixraView.h"

namespace {

CLinkedPlane LinkedPlaneOfEntry(const CSeriesImage& entry) {
    return {FrameOfReferenceOf(entry.image()), entry.state().plane(), entry.state().sliceThickness()};
}

} // namespace

std::optional<CLinkedPlane> CChildFrame::ActiveLinkedPlane() const {
    const CPixraView* view = GetActiveView();
    const CSeriesImage* entry = view ? view->GetCurrentEntry() : nullptr;
    if (!entry)
        return std::nullopt;
    return LinkedPlaneOfEntry(*entry);
}

std::vector<CLinkedPlane> CChildFrame::LinkedPlanes() const {
    std::vector<CLinkedPlane> planes;
    planes.reserve(m_document->images().size());
    for (const auto& entry : m_document->images())
        planes.push_back(LinkedPlaneOfEntry(*entry));
    return planes;
}

void CChildFrame::ShowLinkedImage(int index) {
    if (index < 0 || index >= m_document->GetImageCount())
        return;
    const CPixraView* active = GetActiveView();
    if (active && active->imageIndex() == index)
        return;
    for (int r = 0; r < rows(); ++r)
        for (int c = 0; c < columns(); ++c)
            if (ImageIndexAt(r, c) == index) {
                m_grid->SetActivePane(r, c, false);
                return;
            }
    // As a browse would refill: the active cell (else the first) takes the image and the
    // cells follow in reading order, starting no earlier than the series does.
    int activeCell = 0;
    int ar = 0;
    int ac = 0;
    if (qobject_cast<CPixraView*>(m_grid->GetActivePane(&ar, &ac)))
        activeCell = ar * columns() + ac;
    const int count = rows() * columns();
    const int first = std::max(0, index - activeCell);
    std::vector<int> cells(static_cast<std::size_t>(count), CBrowseModel::kEmpty);
    for (int i = 0; i < count && first + i < m_document->GetImageCount(); ++i)
        cells[static_cast<std::size_t>(i)] = first + i;
    ShowCells(cells);
    const int cell = index - first;
    m_grid->SetActivePane(cell / columns(), cell % columns(), false);
    AfterRefill();
}

void CChildFrame::SetReferencePlane(const std::optional<CImagePlane>& plane) {
    m_referencePlane = plane;
    for (int r = 0; r < rows(); ++r)
        for (int c = 0; c < columns(); ++c)
            if (CPixraView* view = GetView(r, c))
                view->SetReferencePlane(plane);
}
