/*
 * Test helpers that build small 12-bit images in memory, write them as file bytes, load them into
 * image states that a CStateKeeper owns, and find where the marker sits in a drawn picture.
 */
#include "tests/render/RenderFixtures.h"

#include <gtest/gtest.h>

#include "dcm/CDicomDictionary.h"

namespace rendertest {

authoring::ImageParams MarkerImage(int columns, int rows, QPoint marker) {
    authoring::ImageParams params;
    params.columns = columns;
    params.rows = rows;
    // The marker index is row-major; for example, (10, 5) in a 64-column image is sample 5 * 64 +
    // 10 = 330.
    params.pixels.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), 2048);
    params.pixels[static_cast<std::size_t>(marker.y() * columns + marker.x())] = 4095;
    return params;
}

std::vector<std::uint8_t> FileBytes(const authoring::CDataSetBuilder& dataSet) {
    authoring::CDataSetBuilder sorted(dataSet);
    sorted.Sort();
    return authoring::WriteDicomFile(sorted, authoring::Syntax::ExplicitLittle);
}

CImageState& CStateKeeper::Build(const authoring::ImageParams& params, bool inverted) {
    return Build(authoring::MakeImageDataSet(params), inverted);
}

CImageState& CStateKeeper::Build(const authoring::CDataSetBuilder& dataSet, bool inverted) {
    const auto bytes = FileBytes(dataSet);
    auto image = std::make_unique<dcm::CDicomImage>();
    std::string failure;
    // Because this is EXPECT rather than ASSERT, a load failure is reported but a state is still
    // built and returned.
    EXPECT_TRUE(image->LoadBuffer(bytes, dcm::BuiltinDictionary(), &failure)) << failure;
    m_images.push_back(std::move(image));
    // The unique_ptrs keep each image at one address as the vector grows. m_states is destroyed
    // before m_images.
    m_states.push_back(std::make_unique<CImageState>(*m_images.back(), m_ui, m_weights));
    CImageState& state = *m_states.back();
    if (inverted) {
        EXPECT_TRUE(state.SetWindow(2048, 4096, true));
    }
    return state;
}

QPoint DarkestPixel(const QImage& picture) {
    QPoint darkest;
    // No qGray value reaches 256, so the first pixel always replaces it, and the strict test keeps
    // the earliest pixel on ties.
    int least = 256;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const int grey = qGray(picture.pixel(x, y));
            if (grey < least) {
                least = grey;
                darkest = QPoint(x, y);
            }
        }
    return darkest;
}

} // namespace rendertest
