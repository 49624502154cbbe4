#pragma once
// Small synthetic images for the display tests, written by the test DICOM writer and
// read back by the toolkit.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "authoring/CDicomWriter.h"
#include "dcm/CDicomImage.h"

namespace displaytest {

// The data set without the elements of the given tags.
authoring::CDataSetBuilder Without(const authoring::CDataSetBuilder& dataSet,
                                   std::initializer_list<std::uint32_t> tags);

// Adds the scanner's private block holding one text attribute, or one boolean.
authoring::CDataSetBuilder WithPrivateText(authoring::CDataSetBuilder dataSet, const std::string& name,
                                           const std::string& text);
authoring::CDataSetBuilder WithPrivateBool(authoring::CDataSetBuilder dataSet, const std::string& name,
                                           bool value);

// The data set as a loaded image object (explicit VR little endian).
std::unique_ptr<dcm::CDicomImage> Load(const authoring::CDataSetBuilder& dataSet);

// Signed samples as the 16-bit words a file stores.
std::vector<std::uint16_t> Words(std::initializer_list<int> values);

} // namespace displaytest
