// The series document's orders, the passing on of changes (kept by CSeriesChanges),
// and its views.
#include <algorithm>
#include <utility>

#include "dcm/CDicomImage.h"
#include "display/CPixraDoc.h"

// Cancels tracking in every view first, then stable-sorts by the current mode so images that
// compare equal keep their relative order, and finally tells every view, with no sender left out,
// that the order changed.
void CPixraDoc::SortImages() {
    // A cell keeps its number: the object tracked there would belong to another image.
    CancelAllTracking();
    // The mode is copied into a local so the comparator captures a plain value.
    const SeriesOrderMode mode = m_orderMode;
    StableOrder(m_images,
                [mode](const std::unique_ptr<CSeriesImage>& a, const std::unique_ptr<CSeriesImage>& b) {
                    return Compare(mode, a->image(), b->image());
                });
    UpdateAllViews(nullptr, UpdateHint::ImagesReordered);
}

void CPixraDoc::OnOrderBySlice() {
    // The order is chosen now: the pending echo order of the opening is dropped.
    DropPendingSort();
    // The mode is set only after the pending sort is dropped and the wait returns, and SortImages
    // reads it from there.
    WaitForLoad();
    m_orderMode = SeriesOrderMode::BySlice;
    SortImages();
}

void CPixraDoc::OnOrderByEcho() {
    DropPendingSort();
    WaitForLoad();
    m_orderMode = SeriesOrderMode::ByEcho;
    SortImages();
}

// Slice order is always enabled and is checked when it is the current mode.
CCommandState CPixraDoc::OnUpdateOrderBySlice() const {
    return {true, m_orderMode == SeriesOrderMode::BySlice};
}

CCommandState CPixraDoc::OnUpdateOrderByEcho() const {
    // The first image stands for the series: echo order is enabled only when it reports more than
    // one echo, and an empty series disables it.
    const bool echoes = !m_images.empty() && m_images.front()->image().GetNumberOfEchos() > 1;
    return {echoes, m_orderMode == SeriesOrderMode::ByEcho};
}

// m_changes alters the other images' states and records the change for images still loading; every
// view but the sender, which already shows the change, is repainted.
void CPixraDoc::PropagateState(CDocumentView* sender, const CImageState& source, int mask,
                               bool copyCellSize) {
    m_changes.PropagateState(m_images, source, mask, copyCellSize);
    UpdateAllViews(sender, UpdateHint::Repaint);
}

void CPixraDoc::PropagateLutDelta(CDocumentView* sender, const CImageState& source, int centreDifference,
                                  int widthDifference) {
    m_changes.PropagateLutDelta(m_images, source, centreDifference, widthDifference);
    UpdateAllViews(sender, UpdateHint::Repaint);
}

void CPixraDoc::PropagateInversion(CDocumentView* sender, const CImageState& source) {
    m_changes.PropagateInversion(m_images, source);
    UpdateAllViews(sender, UpdateHint::Repaint);
}

// With repaint false no view is told of the restored windows.
void CPixraDoc::RestoreLutOfOthers(CDocumentView* sender, const CImageState& source, bool repaint) {
    m_changes.RestoreLutOfOthers(m_images, source);
    if (repaint)
        UpdateAllViews(sender, UpdateHint::Repaint);
}

void CPixraDoc::AddView(CDocumentView* view) {
    // Null and duplicate views are ignored, so each view is told at most once per update.
    if (view && std::find(m_views.begin(), m_views.end(), view) == m_views.end())
        m_views.push_back(view);
}

void CPixraDoc::RemoveView(CDocumentView* view) {
    // Removing a view that is not in the list does nothing.
    std::erase(m_views, view);
}

void CPixraDoc::UpdateAllViews(CDocumentView* sender, UpdateHint hint) {
    // A view may remove itself (or another) while being told.
    const auto views = m_views;
    for (CDocumentView* view : views)
        if (view != sender && std::find(m_views.begin(), m_views.end(), view) != m_views.end())
            view->OnUpdate(sender, hint);
}

void CPixraDoc::CancelAllTracking() {
    // Same guard as UpdateAllViews, but no view is left out.
    const auto views = m_views;
    for (CDocumentView* view : views)
        if (std::find(m_views.begin(), m_views.end(), view) != m_views.end())
            view->CancelTracking();
}

CSeriesImage* CPixraDoc::GetImage(int index) const {
    // An index out of range gives null rather than failing; with 5 images, index 5 or -1 gives
    // null.
    if (index < 0 || index >= GetImageCount())
        return nullptr;
    return m_images[static_cast<std::size_t>(index)].get();
}

CSeriesImage* CPixraDoc::GetReferencedImage(int index) const {
    // Same bounds rule for the referenced images.
    if (index < 0 || index >= GetReferencedCount())
        return nullptr;
    return m_referencedImages[static_cast<std::size_t>(index)].get();
}
