#pragma once
#include <string>
#include <utility>

#include "dcm/messages.h"

namespace dcm {

// The toolkit's only way of reporting failure; thrown by value, caught by reference.
class CDicomException {
public:
    explicit CDicomException(std::string message) : m_message(std::move(message)) {}
    CDicomException(const CDicomException&) = default;
    CDicomException& operator=(const CDicomException&) = default;
    virtual ~CDicomException() = default;

    const std::string& Message() const { return m_message; }

private:
    std::string m_message;
};

// The end of the data was hit inside something that had to be read whole.
class CDicomException_EOF : public CDicomException {
public:
    CDicomException_EOF() : CDicomException(msg::kEOF) {}
};

} // namespace dcm
