/*
 * Turns an archive's JSON search answer into study or series records. ReadAnswer parses the text
 * with ParseJson, wraps each array item in a CDataSet that indexes its attributes by numeric tag,
 * and hands that to a per-record callback. The callback copies the wanted attributes out and may
 * reject the item. Any failure clears the records and leaves one error message. CDataSet holds
 * pointers into the parsed document, so it is only used inside ReadAnswer while that document is
 * alive.
 */
#include "catalogue/DicomJsonModel.h"

#include <charconv>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include "catalogue/JsonValue.h"

namespace {

// Tags hold the group in the high 16 bits and the element in the low 16, the same value ParseTag
// gives for a key such as "0020000D".
constexpr std::uint32_t kStudyDate = 0x00080020;
constexpr std::uint32_t kStudyTime = 0x00080030;
constexpr std::uint32_t kAccessionNumber = 0x00080050;
constexpr std::uint32_t kModalitiesInStudy = 0x00080061;
constexpr std::uint32_t kModality = 0x00080060;
constexpr std::uint32_t kSeriesDate = 0x00080021;
constexpr std::uint32_t kSeriesTime = 0x00080031;
constexpr std::uint32_t kStudyDescription = 0x00081030;
constexpr std::uint32_t kSeriesDescription = 0x0008103E;
constexpr std::uint32_t kPatientName = 0x00100010;
constexpr std::uint32_t kPatientId = 0x00100020;
constexpr std::uint32_t kStudyInstanceUid = 0x0020000D;
constexpr std::uint32_t kSeriesInstanceUid = 0x0020000E;
constexpr std::uint32_t kStudyId = 0x00200010;
constexpr std::uint32_t kSeriesNumber = 0x00200011;
constexpr std::uint32_t kStudyRelatedSeries = 0x00201206;
constexpr std::uint32_t kStudyRelatedInstances = 0x00201208;
constexpr std::uint32_t kSeriesRelatedInstances = 0x00201209;

// Accepts exactly eight characters that all parse as hexadecimal. from_chars takes no sign for an
// unsigned type, and the end check rejects "0008002G" or a "0x" prefix. Eight hex digits always
// fit in 32 bits.
std::optional<std::uint32_t> ParseTag(std::string_view key) {
    if (key.size() != 8)
        return std::nullopt;
    std::uint32_t tag = 0;
    const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), tag, 16);
    if (ec != std::errc() || end != key.data() + key.size())
        return std::nullopt;
    return tag;
}

// One data set of the answer: its attributes by tag.
class CDataSet {
public:
    // Indexes each member by its parsed tag and keeps a pointer to the attribute object, so the
    // CJsonValue it reads must outlive this set. A key that is no tag, or an attribute that is not
    // an object with a two-character string "vr", fails the whole item. A repeated tag keeps the
    // later attribute. The key in the message is cut to 40 bytes because it may be any text.
    bool Read(const CJsonValue& object, std::string& error) {
        if (!object.IsObject())
            return (error = "an item of the answer is not an object"), false;
        for (const auto& [key, attribute] : object.members()) {
            const auto tag = ParseTag(key);
            if (!tag)
                return (error = "\"" + key.substr(0, 40) + "\" is not a tag"), false;
            const CJsonValue* vr = attribute.IsObject() ? attribute.Find("vr") : nullptr;
            if (vr == nullptr || !vr->IsString() || vr->text().size() != 2)
                return (error = "attribute " + key + " has no VR"), false;
            m_attributes[*tag] = &attribute;
        }
        return true;
    }

    // The values of an attribute, as text: strings as they are, numbers by their text,
    // person names by their alphabetic form.
    std::vector<std::string> Strings(std::uint32_t tag) const {
        std::vector<std::string> out;
        const auto found = m_attributes.find(tag);
        if (found == m_attributes.end())
            return out;
        const CJsonValue* values = found->second->Find("Value");
        if (values == nullptr || !values->IsArray())
            return out;
        // Every array entry yields one string, so positions still match the stored values. The
        // string is empty for null, arrays or booleans, and for a name object without an
        // "Alphabetic" string.
        for (const auto& value : values->items()) {
            if (value.IsString() || value.IsNumber()) {
                out.push_back(value.text());
            } else if (value.IsObject()) {
                const CJsonValue* alphabetic = value.Find("Alphabetic");
                out.push_back(alphabetic != nullptr && alphabetic->IsString() ? alphabetic->text() : "");
            } else {
                out.emplace_back();
            }
        }
        return out;
    }

    // Only the first value counts. The result is empty both when the attribute is missing and when
    // its first value is empty or null.
    std::string String(std::uint32_t tag) const {
        auto values = Strings(tag);
        return values.empty() ? std::string() : std::move(values.front());
    }

    // Trims spaces at both ends, drops one leading '+' (which from_chars would reject) and
    // requires the rest to parse as a whole. " +12 " gives 12, while "12a", "1.5" or a blank value
    // give none. A JSON number arrives as its written text, so 1e3 also gives none.
    std::optional<int> Integer(std::uint32_t tag) const {
        std::string text = String(tag);
        const auto first = text.find_first_not_of(' ');
        if (first == std::string::npos)
            return std::nullopt;
        const auto last = text.find_last_not_of(' ');
        const char* begin = text.data() + first;
        if (*begin == '+')
            ++begin;
        int value = 0;
        const auto [end, ec] = std::from_chars(begin, text.data() + last + 1, value);
        if (ec != std::errc() || end != text.data() + last + 1)
            return std::nullopt;
        return value;
    }

private:
    // Ordered by tag. The pointers refer into the document parsed by ReadAnswer.
    std::map<std::uint32_t, const CJsonValue*> m_attributes;
};

// Parses the answer once and builds one Record per array item, in order. The records are cleared
// on entry and again on any failure, so the caller gets either every record or none, together with
// a message.
template <typename Record>
bool ReadAnswer(std::string_view json, std::vector<Record>& records, std::string& error,
                const std::function<bool(const CDataSet&, Record&, std::string&)>& take) {
    records.clear();
    std::string why;
    const auto document = ParseJson(json, why);
    if (!document) {
        error = "the answer is not JSON: " + why;
        return false;
    }
    // An archive with no match may answer with nothing at all (204) or an empty array.
    if (!document->IsArray()) {
        error = "the answer is not a list of data sets";
        return false;
    }
    for (const auto& item : document->items()) {
        CDataSet set;
        Record record;
        // A structural fault in the item and a rejection by take share one message prefix, and why
        // carries the detail.
        if (!set.Read(item, why) || !take(set, record, why)) {
            records.clear();
            error = "the answer is not a list of data sets: " + why;
            return false;
        }
        records.push_back(std::move(record));
    }
    return true;
}

} // namespace

// Only the Study Instance UID is required. Every other text attribute is copied when present and
// left empty otherwise, and the two counts stay none unless their first value is a whole integer.
bool ReadArchiveStudies(std::string_view json, std::vector<CArchiveStudy>& studies, std::string& error) {
    return ReadAnswer<CArchiveStudy>(json, studies, error,
                                     [](const CDataSet& set, CArchiveStudy& study, std::string& why) {
                                         study.studyUid = set.String(kStudyInstanceUid);
                                         if (study.studyUid.empty())
                                             return (why = "a study has no Study Instance UID"), false;
                                         study.patientName = set.String(kPatientName);
                                         study.patientId = set.String(kPatientId);
                                         study.date = set.String(kStudyDate);
                                         study.time = set.String(kStudyTime);
                                         study.accessionNumber = set.String(kAccessionNumber);
                                         study.description = set.String(kStudyDescription);
                                         study.studyId = set.String(kStudyId);
                                         study.modalities = set.Strings(kModalitiesInStudy);
                                         study.seriesCount = set.Integer(kStudyRelatedSeries);
                                         study.instanceCount = set.Integer(kStudyRelatedInstances);
                                         return true;
                                     });
}

// Works like ReadArchiveStudies, but for series. The Series Instance UID is required, and the
// series number and instance count go through Integer.
bool ReadArchiveSeries(std::string_view json, std::vector<CArchiveSeries>& series, std::string& error) {
    return ReadAnswer<CArchiveSeries>(json, series, error,
                                      [](const CDataSet& set, CArchiveSeries& entry, std::string& why) {
                                          entry.seriesUid = set.String(kSeriesInstanceUid);
                                          if (entry.seriesUid.empty())
                                              return (why = "a series has no Series Instance UID"), false;
                                          entry.studyUid = set.String(kStudyInstanceUid);
                                          entry.modality = set.String(kModality);
                                          entry.description = set.String(kSeriesDescription);
                                          entry.date = set.String(kSeriesDate);
                                          entry.time = set.String(kSeriesTime);
                                          entry.number = set.Integer(kSeriesNumber);
                                          entry.instanceCount = set.Integer(kSeriesRelatedInstances);
                                          return true;
                                      });
}
