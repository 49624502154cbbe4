/*
 * Builds small synthetic DICOM images and the CImageState that views each one, keeping both alive
 * for the keeper's lifetime. Also lists the entry names in a folder and reads a file whole.
 */
#include "tests/extras/ExportFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "authoring/CDicomWriter.h"
#include "dcm/CDicomDictionary.h"

namespace extrastest {

CImageState& CStateKeeper::Build(int columns, int rows, int markerX, int markerY) {
    authoring::ImageParams params;
    params.columns = columns;
    params.rows = rows;
    // Every sample starts at 2048. The marker index markerY * columns + markerX must fall inside
    // the image.
    params.pixels.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), 2048);
    params.pixels[static_cast<std::size_t>(markerY * columns + markerX)] = 4095;
    auto dataSet = authoring::MakeImageDataSet(params);
    dataSet.Sort();
    const auto bytes = authoring::WriteDicomFile(dataSet, authoring::Syntax::ExplicitLittle);
    auto image = std::make_unique<dcm::CDicomImage>();
    std::string failure;
    EXPECT_TRUE(image->LoadBuffer(bytes, dcm::BuiltinDictionary(), &failure)) << failure;
    // Images and states are held through unique_ptr, so the vectors can grow without moving the
    // image that each state references.
    m_images.push_back(std::move(image));
    m_states.push_back(std::make_unique<CImageState>(*m_images.back(), m_ui, m_weights));
    // The returned reference stays valid until the keeper is destroyed.
    return *m_states.back();
}

std::vector<std::filesystem::path> FolderContents(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace extrastest
