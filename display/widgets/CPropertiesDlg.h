#pragma once
// The element list of one image (command 32829, "Properties"): every top-level element
// the data dictionary knows, with its tag, name, value representation and value as the
// toolkit prints it. An element whose value failed its syntax check is listed with an
// empty value. "All elements" adds the rest: private elements (named with the creator of
// their block), private creators, elements the dictionary does not know, and the items
// of sequences with their elements, indented under their sequence. A filter line above
// the list narrows it to the rows whose name, tag or value holds the typed text, and
// Ctrl+C copies the selected rows as text, one "tag<Tab>name<Tab>VR<Tab>value" line each.

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace dcm {
class CDicomDictionary;
class CDicomTagStream;
} // namespace dcm

// One row of the list (UTF-8, values decoded by the data set's character set).
struct CPropertyRow {
    std::uint32_t tag = 0;
    std::string name;
    std::string vr; // as read, else as the dictionary gives it; empty for an item
    std::string value;
    int depth = 0; // 0 at the top level; a sequence's items one deeper, their elements two
    bool operator==(const CPropertyRow&) const = default;
};

// The rows of a data set in data-set order. Without `allElements` the top-level elements
// the dictionary knows; with it every element, and the items of sequences (named
// "Item 1", "Item 2" ...) each followed by its elements.
std::vector<CPropertyRow> PropertyRows(const dcm::CDicomTagStream& dataSet,
                                       const dcm::CDicomDictionary& dictionary, bool allElements = false);

class CPropertiesDlg final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTagColumn = 0;
    static constexpr int kNameColumn = 1;
    static constexpr int kVrColumn = 2;
    static constexpr int kValueColumn = 3;
    static constexpr int kTagWidth = 90;
    static constexpr int kDescriptionWidth = 300;
    static constexpr int kVrWidth = 40;
    static constexpr int kValueWidth = 400;

    // `dataSet` (the image) and `dictionary` must outlive the dialog.
    CPropertiesDlg(const dcm::CDicomTagStream& dataSet, const dcm::CDicomDictionary& dictionary,
                   QWidget* parent = nullptr);

    QTreeWidget* List() const { return m_list; }
    QLineEdit* FilterLine() const { return m_filter; }
    QPushButton* OkButton() const { return m_ok; }
    QCheckBox* AllElementsBox() const { return m_all; }

    // Shows only the rows whose name, tag ("(gggg,eeee)" or "ggggeeee") or value holds
    // `text`, ignoring letter case; an empty text shows every row.
    void SetFilter(const QString& text);
    // The selected rows that are shown, in list order, one "tag<Tab>name<Tab>VR<Tab>value"
    // line each; the name of a nested row is indented by two blanks per level.
    QString SelectedRowsText() const;
    // Puts SelectedRowsText on the clipboard (nothing when no row is selected).
    void CopySelectedRows() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Lists the rows anew, for the state of "All elements", and applies the filter.
    void Fill();

    const dcm::CDicomTagStream& m_dataSet;
    const dcm::CDicomDictionary& m_dictionary;
    QLineEdit* m_filter = nullptr;
    QCheckBox* m_all = nullptr;
    QPushButton* m_ok = nullptr;
    QTreeWidget* m_list = nullptr;
    std::vector<CPropertyRow> m_rows;
    QString m_filterText; // the filter last applied, applied again to a new list
};
