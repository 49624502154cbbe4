/*
 * Applies a change made on one image's state to every other image of the series, and records it so
 * that ApplyTo can give an image arriving later the same result. Copied aspects other than the
 * window accumulate in m_copiedMask. The window is tracked apart as none, a summed difference or a
 * copy, and a later window copy clears the difference and the separate inversion. The source image
 * is recognised by the address of its state and skipped; ApplyTo takes copied aspects from the
 * first image, which already holds every recorded change.
 */
#include "display/CSeriesChanges.h"

#include "display/CImageState.h"
#include "display/CSeriesImage.h"

void CSeriesChanges::PropagateState(const Images& images, const CImageState& source, int mask,
                                    bool copyCellSize) {
    for (const auto& entry : images) {
        // The source is matched by the address of its state, so only the image the change came
        // from is skipped.
        if (&entry->state() == &source)
            continue;
        entry->state().CopyStateFrom(source, mask);
        if (copyCellSize)
            entry->state().TakeCellSizeFrom(source);
    }
    // The window bit is kept out of m_copiedMask because m_lutRecord records it.
    m_copiedMask |= mask & ~StateMask::kLut;
    // Once set, the cell-size flag stays set until Forget.
    m_cellSizeCopied = m_cellSizeCopied || copyCellSize;
    if (mask & StateMask::kLut) {
        m_lutRecord = LutRecord::Copied;
        // A window copy supersedes earlier differences and inversion, which are already part of
        // the copied window.
        m_lutCentreDelta = m_lutWidthDelta = 0;
        m_inverted.reset();
    }
}

void CSeriesChanges::PropagateInversion(const Images& images, const CImageState& source) {
    // Each other image keeps its own centre and width and takes only the inversion.
    const bool inverted = source.lut().inverted();
    for (const auto& entry : images) {
        CImageState& state = entry->state();
        if (&state != &source)
            (void)state.SetWindow(state.lut().centre(), state.lut().width(), inverted);
    }
    // Recorded even after a copy; ApplyTo applies it last, so it wins over the copied window's
    // inversion.
    m_inverted = inverted;
}

void CSeriesChanges::PropagateLutDelta(const Images& images, const CImageState& source, int centreDifference,
                                       int widthDifference) {
    // Centre moves down by centreDifference and width up by widthDifference; a window of centre
    // 40, width 400 with differences 10 and 20 becomes 30 and 420.
    for (const auto& entry : images) {
        CImageState& state = entry->state();
        if (&state == &source)
            continue;
        (void)state.SetWindow(state.lut().centre() - centreDifference, state.lut().width() + widthDifference,
                              state.lut().inverted());
    }
    // After a copy every image has the same window, so later images copy it again.
    if (m_lutRecord != LutRecord::Copied) {
        m_lutRecord = LutRecord::Delta;
        // Differences are summed, so two moves of centre 5 give a later image a move of 10 from
        // its own window.
        m_lutCentreDelta += centreDifference;
        m_lutWidthDelta += widthDifference;
    }
}

// Each other image's window is reset to its own, and every window record is cleared; copied
// non-window aspects stay recorded.
void CSeriesChanges::RestoreLutOfOthers(const Images& images, const CImageState& source) {
    for (const auto& entry : images)
        if (&entry->state() != &source)
            entry->state().ResetState(StateMask::kLut);
    m_lutRecord = LutRecord::None;
    m_lutCentreDelta = m_lutWidthDelta = 0;
    m_inverted.reset();
}

void CSeriesChanges::ApplyTo(CImageState& state, const Images& images) const {
    // Every image already here holds the series-wide changes: the first stands for all.
    if (images.empty())
        return;
    const CImageState& model = images.front()->state();
    if (m_copiedMask != 0)
        state.CopyStateFrom(model, m_copiedMask);
    if (m_cellSizeCopied)
        state.TakeCellSizeFrom(model);
    // With Copied the window comes from the model; with Delta the new image's own window is moved
    // by the summed differences.
    if (m_lutRecord == LutRecord::Copied)
        state.CopyStateFrom(model, StateMask::kLut);
    else if (m_lutRecord == LutRecord::Delta)
        (void)state.SetWindow(state.lut().centre() - m_lutCentreDelta, state.lut().width() + m_lutWidthDelta,
                              state.lut().inverted());
    // Applied last, so it overrides whatever inversion was copied or kept above.
    if (m_inverted)
        (void)state.SetWindow(state.lut().centre(), state.lut().width(), *m_inverted);
}

// Every record returns to its defaults; image states are not touched.
void CSeriesChanges::Forget() {
    *this = CSeriesChanges();
}
