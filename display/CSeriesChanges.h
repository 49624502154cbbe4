#pragma once
// The changes made on one image of a series and passed on to all the others: the
// state copied (geometry, window, ...), the window moved by a difference, the windows
// of the others given back. It also remembers them, so that an image that arrives
// after them (the series still loading) takes the same changes.
//
// It changes the images' states and nothing else: telling the views is the document's.

#include <memory>
#include <optional>
#include <vector>

class CImageState;
class CSeriesImage;

class CSeriesChanges final {
public:
    using Images = std::vector<std::unique_ptr<CSeriesImage>>;

    // Copies the masked aspects of `source` (and its cell size) to every other image.
    void PropagateState(const Images& images, const CImageState& source, int mask, bool copyCellSize);
    // Moves the window of every other image by the same difference from its own.
    void PropagateLutDelta(const Images& images, const CImageState& source, int centreDifference,
                           int widthDifference);
    // Gives every other image the inversion of `source`, each keeping its own window.
    void PropagateInversion(const Images& images, const CImageState& source);
    // Gives every other image its own window back.
    void RestoreLutOfOthers(const Images& images, const CImageState& source);

    // What the changes so far give an image that arrives now; `images` are those
    // already here, which all hold the changes.
    void ApplyTo(CImageState& state, const Images& images) const;
    // A new series starts without changes.
    void Forget();

private:
    // How the window was passed on: not at all, as a difference, or copied (then every
    // image has the same window, so a later image copies it too).
    enum class LutRecord { None, Delta, Copied };

    int m_copiedMask = 0; // without the window, which m_lutRecord tells
    bool m_cellSizeCopied = false;
    LutRecord m_lutRecord = LutRecord::None;
    int m_lutCentreDelta = 0;
    int m_lutWidthDelta = 0;
    // The inversion passed on apart from the window, none when it was not.
    std::optional<bool> m_inverted;
};
