#pragma once
// A DICOMweb archive as a source of the catalogue: searches for studies and for the series
// of a study, and retrieves a series instance by instance, each instance handed over as a
// file as soon as it has arrived. All of it goes through the HTTP seam; answers are outside
// input, so each is bounded and checked before anything of it is used, and every failure is
// a message for that query or that series.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/ArchiveHttp.h"
#include "catalogue/ArchiveRecords.h"

// What the search bar asks for; empty fields ask for nothing. The patient name may hold the
// wildcards '*' and '?'; dates are YYYYMMDD.
struct CArchiveQuery {
    std::string patientName;
    std::string patientId;
    std::string dateFrom, dateTo;
    std::string modality = "MR";
    std::string accessionNumber;
};

struct CArchiveLimits {
    std::size_t maxSearchBytes = 32 * 1024 * 1024;           // one search answer
    std::uint64_t maxInstanceBytes = std::uint64_t{1} << 30; // one retrieved instance
};

// A retrieved instance, written to its file; `total` is the series' instance count when the
// archive told it (else 0).
struct CRetrievedFile {
    std::filesystem::path path;
    std::string sopInstanceUid;
    std::size_t done = 0;
    std::size_t total = 0;
};

// Whether a text can serve as a UID in a path: digits and dots, at most 64 characters.
// UIDs come from the archive and name folders and URLs, so nothing else is let through.
bool IsSafeUid(std::string_view uid);

// The transfer syntaxes the viewer reads, natively or with its frame decoders.
const std::vector<std::string>& DecodableTransferSyntaxes();

class CDicomWebArchive {
public:
    // `baseUrl`: the service root, such as "https://pacs.example/dicom-web" (a trailing '/'
    // is dropped).
    CDicomWebArchive(std::string baseUrl, IArchiveHttp& http, CArchiveLimits limits = {});

    [[nodiscard]] bool SearchStudies(const CArchiveQuery& query, std::vector<CArchiveStudy>& studies,
                                     std::string& error, std::stop_token stop = {}) const;
    [[nodiscard]] bool SearchSeries(const std::string& studyUid, std::vector<CArchiveSeries>& series,
                                    std::string& error, std::stop_token stop = {}) const;

    // Retrieves the series into `folder` (created when missing), one file per instance named
    // by its SOP Instance UID, calling `onFile` after each. A part that is no DICOM or not
    // of the series fails the retrieval; files already handed over stay.
    [[nodiscard]] bool RetrieveSeries(const std::string& studyUid, const std::string& seriesUid,
                                      std::size_t expected, const std::filesystem::path& folder,
                                      const std::function<void(const CRetrievedFile&)>& onFile,
                                      std::string& error, std::stop_token stop = {}) const;

    std::string StudiesUrl(const CArchiveQuery& query) const;
    std::string SeriesUrl(const std::string& studyUid) const;
    std::string RetrieveUrl(const std::string& studyUid, const std::string& seriesUid) const;
    static std::string RetrieveAccept();
    const std::string& BaseUrl() const { return m_baseUrl; }

private:
    [[nodiscard]] bool Search(const std::string& url, std::string& body, std::string& error,
                              std::stop_token stop) const;

    std::string m_baseUrl;
    IArchiveHttp& m_http;
    CArchiveLimits m_limits;
};

// The message for an answer's HTTP status that is not success; empty for success.
std::string ArchiveStatusMessage(int status);
