/*
 * Builds the DICOMweb URLs for study search, series search and series retrieval from one base URL,
 * and runs them through the IArchiveHttp seam. Search collects a JSON answer under a byte cap.
 * SearchStudies and SearchSeries parse that answer and reject the whole result when any UID fails
 * IsSafeUid, because UIDs later go into URLs and folder names. RetrieveSeries feeds a multipart
 * answer to CMultipartReader, whose handler writes each part to one temporary file in the folder,
 * checks its header and renames it after its SOP Instance UID before reporting it. Every failure
 * leaves its message in `error`.
 */
#include "catalogue/CDicomWebArchive.h"

#include <cstdio>
#include <fstream>
#include <system_error>

#include "catalogue/CMultipartReader.h"
#include "catalogue/DicomHeader.h"
#include "catalogue/DicomJsonModel.h"
#include "catalogue/messages.h"

namespace {

std::string Format(const char* pattern, const std::string& value) {
    // The first snprintf writes nothing and only measures; the second writes into a string of that
    // size, and size + 1 leaves room for the terminator. The value is the pattern's only argument,
    // as a C string.
    const auto size = std::snprintf(nullptr, 0, pattern, value.c_str());
    std::string out(static_cast<std::size_t>(size), '\0');
    std::snprintf(out.data(), out.size() + 1, pattern, value.c_str());
    return out;
}

// Percent-encodes a query value: everything but the unreserved characters and the
// wildcards and separators of attribute matching, so that a name with '&', '=' or '#'
// cannot add parameters of its own.
std::string Encode(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : value) {
        // Bytes are read as unsigned, so each byte of a UTF-8 sequence gives two hex digits. For
        // example, "O'Brien&x" becomes "O%27Brien%26x", while "Doe^J*" passes unchanged, and so
        // does the '-' of a date range.
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || c == '-' ||
            c == '_' || c == '.' || c == '~' || c == '*' || c == '?' || c == '^' || c == ',') {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    return out;
}

bool IsSuccess(int status) {
    return status >= 200 && status < 300;
}

} // namespace

bool IsSafeUid(std::string_view uid) {
    // Rejects text that is empty, longer than 64 characters, or starts or ends with a dot.
    if (uid.empty() || uid.size() > 64 || uid.front() == '.' || uid.back() == '.')
        return false;
    for (std::size_t i = 0; i < uid.size(); ++i) {
        const char c = uid[i];
        // A dot fails only right after another dot, and uid[i - 1] always exists because the first
        // character is not a dot; any other character must be a digit. For example, "1.2.3"
        // passes, while "1..2" and "1.2a" fail.
        if (c == '.' ? uid[i - 1] == '.' : (c < '0' || c > '9'))
            return false;
    }
    return true;
}

const std::vector<std::string>& DecodableTransferSyntaxes() {
    // Explicit VR little endian last: it is what the archive is asked for above all (see
    // RetrieveAccept); the others lossless before lossy.
    static const std::vector<std::string> syntaxes = {
        "1.2.840.10008.1.2.4.70", "1.2.840.10008.1.2.4.57",  "1.2.840.10008.1.2.4.80",
        "1.2.840.10008.1.2.4.90", "1.2.840.10008.1.2.4.201", "1.2.840.10008.1.2.4.202",
        "1.2.840.10008.1.2.5",    "1.2.840.10008.1.2.4.50",  "1.2.840.10008.1.2.4.51",
        "1.2.840.10008.1.2.4.81", "1.2.840.10008.1.2.4.91",  "1.2.840.10008.1.2.4.203",
        "1.2.840.10008.1.2",      "1.2.840.10008.1.2.2",     "1.2.840.10008.1.2.1.99",
        "1.2.840.10008.1.2.1",
    };
    // The function-local static is built on the first call, and every caller gets a reference to
    // the same vector.
    return syntaxes;
}

std::string ArchiveStatusMessage(int status) {
    // An empty message means go ahead; callers test for it with empty().
    if (IsSuccess(status))
        return {};
    if (status == 401)
        return catalogue::msg::kArchiveRefusedCredentials;
    if (status == 403)
        return catalogue::msg::kArchiveForbidden;
    if (status == 404)
        return catalogue::msg::kArchiveNotFound;
    // Any other status, such as 500, puts its number into the kArchiveStatus pattern.
    return Format(catalogue::msg::kArchiveStatus, std::to_string(status));
}

CDicomWebArchive::CDicomWebArchive(std::string baseUrl, IArchiveHttp& http, CArchiveLimits limits)
    : m_baseUrl(std::move(baseUrl)), m_http(http), m_limits(limits) {
    while (!m_baseUrl.empty() && m_baseUrl.back() == '/')
        m_baseUrl.pop_back();
}

std::string CDicomWebArchive::StudiesUrl(const CArchiveQuery& query) const {
    std::string url = m_baseUrl + "/studies?";
    // Each non-empty field adds "key=value&"; the includefield parameters below always follow, so
    // no '&' is left hanging at the end.
    auto add = [&url](const char* key, const std::string& value) {
        if (!value.empty())
            url += std::string(key) + "=" + Encode(value) + "&";
    };
    add("PatientName", query.patientName);
    add("PatientID", query.patientId);
    // Equal dates ask for one day; otherwise the value is a range, open on the side left empty, so
    // a dateFrom of 20240101 alone gives "20240101-".
    if (!query.dateFrom.empty() || !query.dateTo.empty())
        add("StudyDate",
            query.dateFrom == query.dateTo ? query.dateFrom : query.dateFrom + "-" + query.dateTo);
    add("ModalitiesInStudy", query.modality);
    add("AccessionNumber", query.accessionNumber);
    // Description and counts label the tree; archives leave them out unless asked.
    url += "includefield=00081030&includefield=00201206&includefield=00201208";
    return url;
}

std::string CDicomWebArchive::SeriesUrl(const std::string& studyUid) const {
    // The UID goes into the path unencoded; SearchSeries checks it with IsSafeUid before building
    // this URL.
    return m_baseUrl + "/studies/" + studyUid + "/series?includefield=0008103E&includefield=00201209";
}

std::string CDicomWebArchive::RetrieveUrl(const std::string& studyUid, const std::string& seriesUid) const {
    // Both UIDs go into the path unencoded; RetrieveSeries checks them with IsSafeUid first.
    return m_baseUrl + "/studies/" + studyUid + "/series/" + seriesUid;
}

std::string CDicomWebArchive::RetrieveAccept() {
    // Every syntax the viewer reads is acceptable, explicit VR little endian most: an archive
    // that converts can always make it without loss. It also comes last, because some
    // archives take the last range of the list and disregard the weights.
    std::string accept;
    const auto& syntaxes = DecodableTransferSyntaxes();
    // Each syntax is a media range of its own. All but the last carry q=0.9 and the last carries
    // no weight, which means the default of 1, so it is favoured both by weight and by position;
    // the sixteen entries give fifteen weighted ranges and then one unweighted.
    for (std::size_t i = 0; i < syntaxes.size(); ++i) {
        if (!accept.empty())
            accept += ", ";
        accept += "multipart/related; type=\"application/dicom\"; transfer-syntax=" + syntaxes[i];
        if (i + 1 < syntaxes.size())
            accept += "; q=0.9";
    }
    return accept;
}

bool CDicomWebArchive::Search(const std::string& url, std::string& body, std::string& error,
                              std::stop_token stop) const {
    // Cleared first, so a failed or empty answer leaves nothing over from a previous call.
    body.clear();
    int status = 0;
    const bool got = m_http.Get(
        url, "application/dicom+json",
        [&](const CHttpAnswer& answer, std::string& why) {
            status = answer.status;
            why = ArchiveStatusMessage(status);
            return why.empty();
        },
        [&](std::span<const std::uint8_t> bytes, std::string& why) {
            // The cap is checked before appending, so the body never grows past maxSearchBytes;
            // the chunk that would pass it fails the search.
            if (body.size() + bytes.size() > m_limits.maxSearchBytes) {
                why = Format(catalogue::msg::kArchiveTooLarge, std::to_string(m_limits.maxSearchBytes));
                return false;
            }
            body.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            return true;
        },
        error, stop);
    return got;
}

bool CDicomWebArchive::SearchStudies(const CArchiveQuery& query, std::vector<CArchiveStudy>& studies,
                                     std::string& error, std::stop_token stop) const {
    studies.clear();
    std::string body;
    if (!Search(StudiesUrl(query), body, error, stop))
        return false;
    // No match may come as no content at all.
    if (body.find_first_not_of(" \t\r\n") == std::string::npos)
        return true;
    // A parse failure passes on the reader's own message.
    if (!ReadArchiveStudies(body, studies, error))
        return false;
    // One unsafe study UID clears every study and fails the search, since the results go on to
    // name URLs and folders.
    for (const auto& study : studies)
        if (!IsSafeUid(study.studyUid)) {
            studies.clear();
            error = "the archive answered a study UID that is not a UID";
            return false;
        }
    return true;
}

bool CDicomWebArchive::SearchSeries(const std::string& studyUid, std::vector<CArchiveSeries>& series,
                                    std::string& error, std::stop_token stop) const {
    series.clear();
    // Checked before anything else, because the UID goes into the URL path.
    if (!IsSafeUid(studyUid)) {
        error = "the study UID is not a UID";
        return false;
    }
    std::string body;
    if (!Search(SeriesUrl(studyUid), body, error, stop))
        return false;
    if (body.find_first_not_of(" \t\r\n") == std::string::npos)
        return true;
    if (!ReadArchiveSeries(body, series, error))
        return false;
    for (auto& entry : series) {
        // A series without a Study UID is accepted and given the one asked for; a series that
        // names another study fails the whole answer.
        if (!IsSafeUid(entry.seriesUid) || (!entry.studyUid.empty() && entry.studyUid != studyUid)) {
            series.clear();
            error = "the archive answered a series that is not of the study";
            return false;
        }
        entry.studyUid = studyUid;
    }
    return true;
}

bool CDicomWebArchive::RetrieveSeries(const std::string& studyUid, const std::string& seriesUid,
                                      std::size_t expected, const std::filesystem::path& folder,
                                      const std::function<void(const CRetrievedFile&)>& onFile,
                                      std::string& error, std::stop_token stop) const {
    if (!IsSafeUid(studyUid) || !IsSafeUid(seriesUid)) {
        error = "the study or series UID is not a UID";
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = "cannot make the folder " + folder.string() + ": " + ec.message();
        return false;
    }
    // One temporary name serves every part in turn: begin truncates it, data appends to it and end
    // renames it away, so at most one part lies under this name.
    const std::filesystem::path partPath = folder / ".arriving";
    std::ofstream part;
    // `done` counts the parts accepted so far; messages name part done + 1, the one in progress.
    std::size_t done = 0;
    std::optional<CMultipartReader> reader;
    CMultipartLimits limits;
    // Each part is capped at maxInstanceBytes through the reader's limits.
    limits.maxPartBytes = m_limits.maxInstanceBytes;

    CMultipartHandler handler;
    handler.begin = [&](const CPartHeaders& headers, std::string& why) {
        const std::string type = FindPartHeader(headers, "content-type");
        // A part without a Content-Type is allowed; one whose type does not start with
        // application/dicom fails, and only its first 60 characters go into the message.
        if (!type.empty() && !type.starts_with("application/dicom")) {
            why = "part " + std::to_string(done + 1) + " of the answer is not DICOM (" + type.substr(0, 60) +
                  ")";
            return false;
        }
        part.open(partPath, std::ios::binary | std::ios::trunc);
        if (!part) {
            why = "cannot write into " + folder.string();
            return false;
        }
        return true;
    };
    handler.data = [&](std::span<const std::uint8_t> bytes, std::string& why) {
        part.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!part) {
            why = "cannot write into " + folder.string();
            return false;
        }
        // Stop is checked after each chunk is written, so a cancel ends the retrieval within one
        // chunk.
        if (stop.stop_requested()) {
            why = "Cancelled.";
            return false;
        }
        return true;
    };
    handler.end = [&](std::string& why) {
        part.close();
        // Closing flushes the stream, and a failed flush sets the failbit tested here.
        if (!part) {
            why = "cannot write into " + folder.string();
            return false;
        }
        CImageHeader header;
        std::string reason;
        const auto outcome = ReadImageHeader(partPath, CFileReader(), header, reason, stop);
        const std::string which = "part " + std::to_string(done + 1) + " of the answer";
        // The written part is read back as a file to get its header; a part that is not DICOM or
        // is unreadable fails with the reader's reason.
        if (outcome == HeaderOutcome::NotDicom || outcome == HeaderOutcome::Unreadable) {
            why = which + " is not DICOM" + (reason.empty() ? "" : ": " + reason);
            return false;
        }
        if (outcome == HeaderOutcome::Cancelled)
            return false;
        // The SOP Instance UID must pass IsSafeUid because it becomes the file name below, and the
        // Series UID must match the one asked for.
        if (header.seriesUid != seriesUid || !IsSafeUid(header.sopInstanceUid)) {
            why = which + " is not of the series asked for";
            return false;
        }
        CRetrievedFile file;
        file.path = folder / (header.sopInstanceUid + ".dcm");
        std::filesystem::rename(partPath, file.path, ec);
        if (ec) {
            why = "cannot write into " + folder.string();
            return false;
        }
        file.sopInstanceUid = header.sopInstanceUid;
        file.done = ++done;
        // The total never falls below done: with expected 3 the fourth file gives a total of 4,
        // and with expected 0 the total equals done.
        file.total = std::max(expected, done);
        if (onFile)
            onFile(file);
        return true;
    };

    const bool got = m_http.Get(
        RetrieveUrl(studyUid, seriesUid), RetrieveAccept(),
        [&](const CHttpAnswer& answer, std::string& why) {
            why = ArchiveStatusMessage(answer.status);
            if (!why.empty())
                return false;
            const auto boundary = MultipartBoundary(answer.contentType, why);
            if (!boundary)
                return false;
            reader.emplace(*boundary, handler, limits);
            return true;
        },
        [&](std::span<const std::uint8_t> bytes, std::string& why) {
            // A chunk that arrives while there is no reader fails the retrieval.
            return reader && reader->Feed(bytes, why);
        },
        error, stop);
    bool ok = got;
    // Get can succeed without the header callback having built a reader; that counts as failure.
    if (ok && !reader) {
        error = "the archive sent no answer";
        ok = false;
    }
    // Finish gives the reader its last check once all chunks have arrived; its message goes into
    // `error`.
    if (ok && !reader->Finish(error))
        ok = false;
    // After a failure in the middle of a part the stream can still be open; it is closed before
    // the temporary file is removed.
    if (part.is_open())
        part.close();
    // Removes a partial part that was left behind; when the last part was renamed there is nothing
    // to remove, and ec is not looked at. Files already renamed stay.
    std::filesystem::remove(partPath, ec);
    // An answer that went through but held no parts still fails.
    if (ok && done == 0) {
        error = "the archive holds no images of this series";
        ok = false;
    }
    return ok;
}
