/*
 * Builds test data sets and turns them into loaded images. Without filters out tags, the private
 * helpers add one named value each, and Load writes a sorted copy as explicit VR little endian
 * bytes, then parses those bytes back with the built-in dictionary.
 */
#include "tests/support/DisplayFixtures.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "authoring/CPrivateBlockWriter.h"
#include "dcm/CDicomDictionary.h"

namespace displaytest {

authoring::CDataSetBuilder Without(const authoring::CDataSetBuilder& dataSet,
                                   std::initializer_list<std::uint32_t> tags) {
    authoring::CDataSetBuilder result;
    // Keeps the source's element order and drops every element whose tag is listed; a listed tag
    // that is absent simply never matches.
    for (const auto& element : dataSet.Elements())
        if (std::find(tags.begin(), tags.end(), element.tag) == tags.end())
            result.Add(element);
    return result;
}

authoring::CDataSetBuilder WithPrivateText(authoring::CDataSetBuilder dataSet, const std::string& name,
                                           const std::string& text) {
    // Each call writes a block holding just this one attribute.
    const auto block = authoring::CPrivateBlockWriter().Add(name, dcm::Variant::String(text)).Finish();
    dataSet.PrivateBlock(block);
    return dataSet;
}

authoring::CDataSetBuilder WithPrivateBool(authoring::CDataSetBuilder dataSet, const std::string& name,
                                           bool value) {
    const auto block = authoring::CPrivateBlockWriter().Add(name, dcm::Variant::Bool(value)).Finish();
    dataSet.PrivateBlock(block);
    return dataSet;
}

std::unique_ptr<dcm::CDicomImage> Load(const authoring::CDataSetBuilder& dataSet) {
    authoring::CDataSetBuilder sorted(dataSet);
    // Sorted on a copy, so the caller's builder keeps its order.
    sorted.Sort();
    const auto bytes = authoring::WriteDicomFile(sorted, authoring::Syntax::ExplicitLittle);
    auto image = std::make_unique<dcm::CDicomImage>();
    std::string failure;
    // A failed load is a non-fatal test failure; the image object is still returned.
    EXPECT_TRUE(image->LoadBuffer(bytes, dcm::BuiltinDictionary(), &failure)) << failure;
    return image;
}

std::vector<std::uint16_t> Words(std::initializer_list<int> values) {
    std::vector<std::uint16_t> words;
    for (int v : values)
        words.push_back(static_cast<std::uint16_t>(v));
    return words;
}

} // namespace displaytest
