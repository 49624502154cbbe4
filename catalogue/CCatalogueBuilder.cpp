/*
 * Keeps a four-level tree of patients, studies, series and images. Each level is a vector of owned
 * nodes kept sorted by a Key() tuple, with a map from ID or UID to node so that a repeated header
 * finds its node directly. Add walks the levels from the top, creating a missing node at its
 * sorted place or finding the place of an existing one, then inserts the image by instance number
 * and path and reports every index. The path set turns a second Add of one file into nothing, and
 * Patients copies the tree out in order.
 */
#include "catalogue/CCatalogueBuilder.h"

#include <algorithm>
#include <climits>
#include <tuple>

#include "catalogue/messages.h"

namespace {

// Only ASCII A to Z are lowered; every other byte, UTF-8 sequences included, stays as it is, so
// non-ASCII letters keep their case in the sort.
std::string FoldCase(std::string_view text) {
    std::string folded(text);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

bool IsDated(const dcm::AutomationDate& dateTime) {
    return dateTime.valid;
}

// (undated last, then by value): a sort key where an invalid date-time orders consistently.
std::pair<int, double> DateKey(const dcm::AutomationDate& dateTime) {
    // For example, a valid value 45000.5 gives {0, 45000.5} and an invalid one {1, 0.0}, which is
    // greater than any {0, x}, so undated entries sort after dated ones whatever value they hold.
    return IsDated(dateTime) ? std::pair{0, dateTime.value} : std::pair{1, 0.0};
}

// lower_bound puts the node before any nodes with an equal key; the index it took is what the
// caller reports as the new place.
template <typename Node, typename Less>
std::size_t InsertSorted(std::vector<std::unique_ptr<Node>>& nodes, std::unique_ptr<Node> node, Less less) {
    const auto at = std::lower_bound(nodes.begin(), nodes.end(), node,
                                     [&](const auto& a, const auto& b) { return less(*a, *b); });
    const auto index = static_cast<std::size_t>(at - nodes.begin());
    nodes.insert(at, std::move(node));
    return index;
}

// Locates a node already in the vector by searching for the first element whose key is not less
// than its own, which is the node's own index as long as no two nodes of the vector share a key.
template <typename Node, typename Less>
std::size_t IndexOf(const std::vector<std::unique_ptr<Node>>& nodes, const Node& node, Less less) {
    const auto at = std::lower_bound(nodes.begin(), nodes.end(), &node,
                                     [&](const auto& a, const Node* b) { return less(*a, *b); });
    return static_cast<std::size_t>(at - nodes.begin());
}

} // namespace

struct CCatalogueBuilder::Series {
    CSeriesEntry entry;
    std::optional<int> number;
    std::vector<int> imageNumbers; // beside entry.images; INT_MAX for none
    // Numbered series come first (0 before 1), then by number, date key and UID, so series 2 and
    // 10 come before an unnumbered one; the tuple holds a reference to entry.id, so it lives only
    // as long as the node.
    std::tuple<int, int, std::pair<int, double>, const std::string&> Key() const {
        return {number ? 0 : 1, number.value_or(0), DateKey(entry.dateTime), entry.id};
    }
};

struct CCatalogueBuilder::Study {
    std::string label, id;
    dcm::AutomationDate dateTime{0.0, false};
    std::vector<std::unique_ptr<Series>> series;
    // Maps Series Instance UID to a node owned by `series`; the pointers stay valid when the
    // vector grows, because moving a unique_ptr does not move the node.
    std::map<std::string, Series*> byUid;
    std::tuple<std::pair<int, double>, const std::string&> Key() const { return {DateKey(dateTime), id}; }
};

struct CCatalogueBuilder::Patient {
    // `folded` is the lowered name and comes first in Key, so letter case is set aside; the name
    // itself and then the ID break ties.
    std::string name, id, folded;
    std::vector<std::unique_ptr<Study>> studies;
    std::map<std::string, Study*> byUid;
    std::tuple<const std::string&, const std::string&, const std::string&> Key() const {
        return {folded, name, id};
    }
};

namespace {

// One comparator serves all three node types, since each defines Key().
const auto kByKey = [](const auto& a, const auto& b) { return a.Key() < b.Key(); };

// For example, Joined("3", ": ", "T1") gives "3: T1", Joined("", ": ", "T1") gives "T1" and
// Joined("3", ": ", "") gives "3".
std::string Joined(std::string first, std::string_view separator, std::string_view second) {
    if (first.empty())
        return std::string(second);
    if (!second.empty())
        first.append(separator).append(second);
    return first;
}

} // namespace

std::string PatientLabel(const CImageHeader& header) {
    std::string_view name = header.patientName;
    // Empty trailing components say nothing.
    while (!name.empty() && (name.back() == '^' || name.back() == ' '))
        name.remove_suffix(1);
    // For example, "Doe^John^^" becomes "Doe^John"; a name of only carets and spaces falls back to
    // the Patient ID, and then to the unnamed message.
    if (!name.empty())
        return std::string(name);
    return header.patientId.empty() ? std::string(catalogue::msg::kUnnamedPatient) : header.patientId;
}

std::string StudyLabel(const CImageHeader& header, const DateTimeFormatter& format) {
    // The label is the formatted date-time, a space and the description; either part may be
    // missing, and the unnamed message stands in when both are.
    const std::string when = header.studyDateTime.valid ? format(header.studyDateTime) : std::string();
    const std::string label = Joined(when, " ", header.studyDescription);
    return label.empty() ? std::string(catalogue::msg::kUnnamedStudy) : label;
}

std::string SeriesLabel(const CImageHeader& header, const DateTimeFormatter& format) {
    // A series without a valid date-time of its own takes the study's; Add uses the same fallback
    // for entry.dateTime, so the label and the sort key agree.
    const auto& dateTime = header.seriesDateTime.valid ? header.seriesDateTime : header.studyDateTime;
    std::string what = header.seriesDescription;
    // The date-time is shown only when there is no description; for example, number 5, no
    // description and a valid date give "5: " followed by the formatted date.
    if (what.empty() && dateTime.valid)
        what = format(dateTime);
    const std::string number = header.seriesNumber ? std::to_string(*header.seriesNumber) : std::string();
    const std::string label = Joined(number, ": ", what);
    return label.empty() ? std::string(catalogue::msg::kUnnamedSeries) : label;
}

CCatalogueBuilder::CCatalogueBuilder(DateTimeFormatter format)
    : m_format(format ? std::move(format) : DateTimeFormatter(FormatDateTimeDefault)) {}

CCatalogueBuilder::~CCatalogueBuilder() = default;

std::optional<CCatalogueAddition> CCatalogueBuilder::Add(const CImageHeader& header, std::string path) {
    // The path is recorded before anything else; the same path a second time returns none and
    // changes nothing, even when its header differs.
    if (!m_paths.insert(path).second)
        return std::nullopt;
    CCatalogueAddition added;

    // Patients are found by the raw Patient ID and name, while their order uses the cleaned label;
    // operator[] inserts a null pointer for a new key, which is filled in below through the
    // reference.
    Patient*& patient = m_patientsByKey[{header.patientId, header.patientName}];
    if (!patient) {
        auto node = std::make_unique<Patient>();
        node->name = PatientLabel(header);
        node->id = header.patientId;
        node->folded = FoldCase(node->name);
        patient = node.get();
        added.newPatient = true;
        // A new patient can push later patients down one place; added.patient is its index after
        // that shift.
        added.patient = InsertSorted(m_patients, std::move(node), kByKey);
    } else {
        added.patient = IndexOf(m_patients, *patient, kByKey);
    }

    // Studies are looked up by UID only within this patient.
    Study*& study = patient->byUid[header.studyUid];
    if (!study) {
        auto node = std::make_unique<Study>();
        node->label = StudyLabel(header, m_format);
        node->id = header.studyUid;
        node->dateTime = header.studyDateTime;
        study = node.get();
        added.newStudy = true;
        added.study = InsertSorted(patient->studies, std::move(node), kByKey);
    } else {
        added.study = IndexOf(patient->studies, *study, kByKey);
    }

    Series*& series = study->byUid[header.seriesUid];
    if (!series) {
        auto node = std::make_unique<Series>();
        node->entry.label = SeriesLabel(header, m_format);
        node->entry.id = header.seriesUid;
        node->entry.dateTime = header.seriesDateTime.valid ? header.seriesDateTime : header.studyDateTime;
        node->number = header.seriesNumber;
        series = node.get();
        added.newSeries = true;
        added.series = InsertSorted(study->series, std::move(node), kByKey);
    } else {
        added.series = IndexOf(study->series, *series, kByKey);
    }

    // Files of a folder mostly come in instance order: the end is tried first.
    const int number = header.instanceNumber.value_or(INT_MAX);
    auto& images = series->entry.images;
    auto& numbers = series->imageNumbers;
    // before(i) is true when stored image i sorts ahead of the new one; ties on the number are
    // broken by path, and paths never tie, because each path enters once.
    const auto before = [&](std::size_t i) {
        return std::tie(numbers[i], images[i].path) < std::tie(number, path);
    };
    std::size_t at = images.size();
    // When the new image sorts after the last one, `at` stays at the end. Otherwise a binary
    // search of [0, at-1] finds the first image that is not before it; high starts at at-1 because
    // that image is known not to be before. For example, numbers 1, 3, 5 and a new 4: before(2) is
    // false; middle 1 is before, so low becomes 2 and the result is 1, 3, 4, 5.
    if (at > 0 && !before(at - 1)) {
        std::size_t low = 0;
        std::size_t high = at - 1;
        while (low < high) {
            const std::size_t middle = (low + high) / 2;
            if (before(middle))
                low = middle + 1;
            else
                high = middle;
        }
        at = low;
    }
    CImageEntry entry{std::move(path), header.sopInstanceUid, header.sopClassUid};
    images.insert(images.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
    // Both vectors take the same index, so imageNumbers stays parallel to images.
    numbers.insert(numbers.begin() + static_cast<std::ptrdiff_t>(at), number);

    added.patientName = patient->name;
    added.patientId = patient->id;
    added.studyLabel = study->label;
    added.studyId = study->id;
    added.studyDateTime = study->dateTime;
    added.seriesLabel = series->entry.label;
    added.seriesId = series->entry.id;
    added.seriesDateTime = series->entry.dateTime;
    added.image = at;
    // The entry is copied back from the vector, because `path` was moved into it above.
    added.entry = images[at];
    return added;
}

std::vector<CPatientEntry> CCatalogueBuilder::Patients() const {
    // Builds a fresh copy on each call, level by level in the stored order, so its cost grows with
    // the whole catalogue.
    std::vector<CPatientEntry> patients;
    patients.reserve(m_patients.size());
    for (const auto& patient : m_patients) {
        CPatientEntry& patientEntry = patients.emplace_back();
        patientEntry.name = patient->name;
        for (const auto& study : patient->studies) {
            CStudyEntry& studyEntry = patientEntry.studies.emplace_back();
            studyEntry.label = study->label;
            studyEntry.id = study->id;
            studyEntry.dateTime = study->dateTime;
            for (const auto& series : study->series)
                studyEntry.series.push_back(series->entry);
        }
    }
    return patients;
}
