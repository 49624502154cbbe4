// The series document's orders, the passing on of changes, and its views.
#include <algorithm>
#include <utility>

#include "dcm/CDicomImage.h"
#include "display/CPixraDoc.h"

void CPixraDoc::SortImages() {
    // A cell keeps its number: the object tracked there would belong to another image.
    CancelAllTracking();
    const SeriesOrderMode mode = m_orderMode;
    StableOrder(m_images,
                [mode](const std::unique_ptr<CSeriesImage>& a, const std::unique_ptr<CSeriesImage>& b) {
                    return Compare(mode, a->image(), b->image());
                });
    UpdateAllViews(nullptr, UpdateHint::ImagesReordered);
}

void CPixraDoc::OnOrderBySlice() {
    // The order is chosen now: the pending echo order of the opening is dropped.
    m_sortOnCompletion = false;
    WaitForLoad();
    m_orderMode = SeriesOrderMode::BySlice;
    SortImages();
}

void CPixraDoc::OnOrderByEcho() {
    m_sortOnCompletion = false;
    WaitForLoad();
    m_orderMode = SeriesOrderMode::ByEcho;
    SortImages();
}

CCommandState CPixraDoc::OnUpdateOrderBySlice() const {
    return {true, m_orderMode == SeriesOrderMode::BySlice};
}

CCommandState CPixraDoc::OnUpdateOrderByEcho() const {
    const bool echoes = !m_images.empty() && m_images.front()->image().GetNumberOfEchos() > 1;
    return {echoes, m_orderMode == SeriesOrderMode::ByEcho};
}

void CPixraDoc::PropagateState(CDocumentView* sender, const CImageState& source, int mask,
                               bool copyCellSize) {
    for (const auto& entry : m_images) {
        if (&entry->state() == &source)
            continue;
        entry->state().CopyStateFrom(source, mask);
        if (copyCellSize)
            entry->state().TakeCellSizeFrom(source);
    }
    m_copiedMask |= mask & ~StateMask::kLut;
    m_cellSizeCopied = m_cellSizeCopied || copyCellSize;
    if (mask & StateMask::kLut) {
        m_lutRecord = LutRecord::Copied;
        m_lutCentreDelta = m_lutWidthDelta = 0;
    }
    UpdateAllViews(sender, UpdateHint::Repaint);
}

void CPixraDoc::PropagateLutDelta(CDocumentView* sender, const CImageState& source, int centreDifference,
                                  int widthDifference) {
    for (const auto& entry : m_images) {
        CImageState& state = entry->state();
        if (&state == &source)
            continue;
        (void)state.SetWindow(state.lut().centre() - centreDifference, state.lut().width() + widthDifference,
                              state.lut().inverted());
    }
    // After a copy every image has the same window, so later images copy it again.
    if (m_lutRecord != LutRecord::Copied) {
        m_lutRecord = LutRecord::Delta;
        m_lutCentreDelta += centreDifference;
        m_lutWidthDelta += widthDifference;
    }
    UpdateAllViews(sender, UpdateHint::Repaint);
}

void CPixraDoc::RestoreLutOfOthers(CDocumentView* sender, const CImageState& source, bool repaint) {
    for (const auto& entry : m_images)
        if (&entry->state() != &source)
            entry->state().ResetState(StateMask::kLut);
    m_lutRecord = LutRecord::None;
    m_lutCentreDelta = m_lutWidthDelta = 0;
    if (repaint)
        UpdateAllViews(sender, UpdateHint::Repaint);
}

void CPixraDoc::ApplySeriesChanges(CImageState& state) const {
    // Every image already here holds the series-wide changes: the first stands for all.
    if (m_images.empty())
        return;
    const CImageState& model = m_images.front()->state();
    if (m_copiedMask != 0)
        state.CopyStateFrom(model, m_copiedMask);
    if (m_cellSizeCopied)
        state.TakeCellSizeFrom(model);
    if (m_lutRecord == LutRecord::Copied)
        state.CopyStateFrom(model, StateMask::kLut);
    else if (m_lutRecord == LutRecord::Delta)
        (void)state.SetWindow(state.lut().centre() - m_lutCentreDelta, state.lut().width() + m_lutWidthDelta,
                              state.lut().inverted());
}

void CPixraDoc::ForgetSeriesChanges() {
    m_copiedMask = 0;
    m_cellSizeCopied = false;
    m_lutRecord = LutRecord::None;
    m_lutCentreDelta = m_lutWidthDelta = 0;
}

void CPixraDoc::AddView(CDocumentView* view) {
    if (view && std::find(m_views.begin(), m_views.end(), view) == m_views.end())
        m_views.push_back(view);
}

void CPixraDoc::RemoveView(CDocumentView* view) {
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
    const auto views = m_views;
    for (CDocumentView* view : views)
        if (std::find(m_views.begin(), m_views.end(), view) != m_views.end())
            view->CancelTracking();
}

CSeriesImage* CPixraDoc::GetImage(int index) const {
    if (index < 0 || index >= GetImageCount())
        return nullptr;
    return m_images[static_cast<std::size_t>(index)].get();
}

CSeriesImage* CPixraDoc::GetReferencedImage(int index) const {
    if (index < 0 || index >= GetReferencedCount())
        return nullptr;
    return m_referencedImages[static_cast<std::size_t>(index)].get();
}
