#pragma once
// The seam between an archive source and the network: one blocking GET at a time, its
// answer's status and type first, then its body in chunks as they arrive. The client above
// the catalogue implements it (with TLS, credentials and redirects); tests put a recorded
// server in its place. A callback that answers false stops the transfer.

#include <cstdint>
#include <functional>
#include <span>
#include <stop_token>
#include <string>

struct CHttpAnswer {
    int status = 0;
    std::string contentType;
};

class IArchiveHttp {
public:
    virtual ~IArchiveHttp() = default;

    using HeadersCallback = std::function<bool(const CHttpAnswer& answer, std::string& error)>;
    using BodyCallback = std::function<bool(std::span<const std::uint8_t> bytes, std::string& error)>;

    // True when the whole answer was read (whatever its status); false with `error` set when
    // no answer could be had (no connection, a refused certificate, a redirect not followed),
    // it broke off, a callback stopped it, or `stop` was requested. `error` never holds a
    // credential.
    [[nodiscard]] virtual bool Get(const std::string& url, const std::string& accept,
                                   const HeadersCallback& onHeaders, const BodyCallback& onBody,
                                   std::string& error, std::stop_token stop) = 0;
};
