/*
 * Reads the Specific Character Set element, only when it is held as a CS element, and joins its
 * values with backslashes so a multi-valued declaration reads back as stored.
 */
#include "dcm/DataSetText.h"

#include "dcm/CDicomTagStream.h"
#include "dcm/CDicomTextTags.h"
#include "dcm/Tag.h"

namespace dcm {

std::string DeclaredCharacterSet(const CDicomTagStream& dataSet) {
    std::string joined;
    if (const auto* cs = dynamic_cast<const CDicomTag_CS*>(dataSet.FindTag(MakeTag(0x0008, 0x0005))))
        for (std::size_t i = 0; i < cs->Values().size(); ++i) {
            if (i)
                joined += '\\';
            joined += cs->Values()[i];
        }
    return joined;
}

} // namespace dcm
