#pragma once
// What the text and the binary element classes share: a list of converted values,
// counted and printed the same way. Each derived class reads its own form.

#include <cstdint>
#include <ostream>
#include <vector>

#include "dcm/CDicomTag.h"

namespace dcm {

template <class Traits> class CDicomValueListTag : public CDicomTag {
public:
    using Value = typename Traits::Value;
    using CDicomTag::CDicomTag;

    std::int32_t GetMultiplicity() const override {
        if constexpr (Traits::kCountsOne)
            return m_values.empty() ? 0 : 1;
        else
            return static_cast<std::int32_t>(m_values.size());
    }
    const std::vector<Value>& Values() const { return m_values; }

protected:
    // Values joined by backslashes.
    void PrintValue(std::ostream& out) const override {
        for (std::size_t i = 0; i < m_values.size(); ++i) {
            if (i)
                out << '\\';
            Traits::Print(out, m_values[i]);
        }
    }

    std::vector<Value> m_values;
};

} // namespace dcm
