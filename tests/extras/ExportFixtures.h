#pragma once
// Image states of small synthetic images for the widget tests, and a look at folders.

#include <filesystem>
#include <memory>
#include <vector>

#include "dcm/CDicomImage.h"
#include "display/CImageState.h"
#include "tests/support/CRecordingUiServices.h"

namespace extrastest {

class CStateKeeper {
public:
    // A `columns` x `rows` image of mid grey (2048 of 12 bits) with one white sample
    // (4095) at (`markerX`, `markerY`), shown through the full window.
    CImageState& Build(int columns, int rows, int markerX, int markerY);

private:
    CRecordingUiServices m_ui;
    CubicWeightCache m_weights;
    std::vector<std::unique_ptr<dcm::CDicomImage>> m_images;
    std::vector<std::unique_ptr<CImageState>> m_states;
};

// The names in a folder, sorted.
std::vector<std::filesystem::path> FolderContents(const std::filesystem::path& folder);
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);

} // namespace extrastest
