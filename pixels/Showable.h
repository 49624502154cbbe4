#pragma once
// Whether the viewer can show an image's pixels, and if not, why: in words a person
// preparing a medium can act on.

#include <string>
#include <string_view>

namespace dcm {
class CDicomImage;
}

// The name of a transfer syntax, or the UID itself when it is not one of the known ones.
std::string TransferSyntaxName(std::string_view uid);

// Empty when the image's pixels can be shown; else the reason: no pixel data, a
// transfer syntax without a decoder (named), a photometric interpretation not shown,
// or a sample layout not shown.
std::string WhyNotShown(const dcm::CDicomImage& image);
