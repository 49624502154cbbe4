/*
 * Builds the index text by hand in a fixed layout: the declaration, then Media, Patient, Study,
 * Series and Image nested in that order. Each label is written directly after its start tag, and
 * each closing tag is followed by CR LF. Attribute drops empty values and escapes the rest with
 * EscapeIndexText. SurvivesIndexReader lets callers warn about text the reader would change.
 */
#include "authoring/media/IndexWriter.h"

namespace authoring {

namespace {

// An empty value writes nothing, so a missing date or UID leaves no attribute rather than an empty
// one.
void Attribute(std::string& out, std::string_view name, std::string_view value) {
    if (value.empty())
        return;
    out.append(" ").append(name).append("=\"").append(EscapeIndexText(value)).append("\"");
}

} // namespace

std::string EscapeIndexText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Only the four listed characters are replaced, so "a<b" becomes "a&lt;b"; apostrophes are
    // left as they are.
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

bool SurvivesIndexReader(std::string_view text) {
    // Entities are undone in the order &lt; &gt; &apos; &amp; &quot;, so "&quot;" written as
    // "&amp;quot;" still comes back as a quote; the characters that end up as markup are lost.
    return text.find_first_of("<\"") == std::string_view::npos &&
           text.find("&quot;") == std::string_view::npos && text.find("\xC2\xB0") == std::string_view::npos;
}

std::string WriteIndexText(const MediumIndex& index) {
    std::string out = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<Media";
    Attribute(out, "SoftwareRelease", index.softwareRelease);
    out += ">\r\n";
    for (const auto& patient : index.patients) {
        out.append("<Patient>").append(EscapeIndexText(patient.name));
        for (const auto& study : patient.studies) {
            out += "<Study";
            Attribute(out, "Id", study.id);
            Attribute(out, "Date", study.date);
            Attribute(out, "Time", study.time);
            out.append(">").append(EscapeIndexText(study.label));
            for (const auto& series : study.series) {
                out += "<Series";
                Attribute(out, "Id", series.id);
                Attribute(out, "Date", series.date);
                Attribute(out, "Time", series.time);
                out.append(">").append(EscapeIndexText(series.label));
                for (const auto& image : series.images) {
                    out += "<Image";
                    Attribute(out, "ReferencedSOPInstanceUID", image.sopInstanceUid);
                    Attribute(out, "ReferencedSOPClassUID", image.sopClassUid);
                    out.append(">").append(EscapeIndexText(image.file)).append("</Image>\r\n");
                }
                out += "</Series>\r\n";
            }
            out += "</Study>\r\n";
        }
        out += "</Patient>\r\n";
    }
    out += "</Media>\r\n";
    return out;
}

} // namespace authoring
