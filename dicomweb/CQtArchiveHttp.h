#pragma once
// The archive's HTTP seam over Qt Network. Each Get runs on the calling thread (a loader's
// or a search's worker) with a network manager of that thread and waits in a local event
// loop, so the window never waits for an archive.
//
// What it guarantees about credentials: they go only in the Authorization header, only to
// the origin (scheme, host, port) of the archive's base URL; a redirect to any other origin
// is followed without them, a redirect from HTTPS to plain HTTP is not followed, and a plain
// HTTP URL other than loopback is used only once the owner's question answered yes (asked
// once per host). Certificates are checked by Qt's defaults and never ignored. A refused
// credential is one answer (401): nothing is retried.

#include <QtCore/QString>

#include <functional>
#include <mutex>
#include <set>
#include <string>

#include "catalogue/ArchiveCredentials.h"
#include "catalogue/ArchiveHttp.h"

class CQtArchiveHttp final : public IArchiveHttp {
public:
    // Asked before plain HTTP to `host` is first used; true allows it from then on.
    using PlainHttpQuestion = std::function<bool(const std::string& host)>;

    CQtArchiveHttp(std::string baseUrl, CArchiveCredentials credentials, PlainHttpQuestion askPlainHttp);

    [[nodiscard]] bool Get(const std::string& url, const std::string& accept,
                           const HeadersCallback& onHeaders, const BodyCallback& onBody, std::string& error,
                           std::stop_token stop) override;

    // Without an answer for this long the transfer fails (a server that stopped).
    void SetTransferTimeout(int milliseconds) { m_timeoutMs = milliseconds; }

    // Whether `host` is this machine (no question is asked for plain HTTP there).
    static bool IsLoopbackHost(const QString& host);

private:
    [[nodiscard]] bool AllowedScheme(const class QUrl& url, std::string& error);

    const std::string m_baseUrl;
    const CArchiveCredentials m_credentials;
    const PlainHttpQuestion m_askPlainHttp;
    int m_timeoutMs = 30000;
    std::mutex m_mutex;
    std::set<std::string> m_plainHttpAsked;
    std::set<std::string> m_plainHttpAllowed;
};
