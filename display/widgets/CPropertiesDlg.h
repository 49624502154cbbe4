#pragma once
// The element list of one image (command 32829, "Properties"): every top-level element
// the data dictionary knows, with its name and its value as the toolkit prints it. An
// element whose value failed its syntax check is listed with an empty value. A filter
// line above the list narrows it to the rows whose name, tag or value holds the typed
// text, and Ctrl+C copies the selected rows as text, one "name<Tab>value" line each.

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace dcm {
class CDicomDictionary;
class CDicomTagStream;
} // namespace dcm

// One row of the list (UTF-8, values decoded by the data set's character set).
struct CPropertyRow {
    std::uint32_t tag = 0;
    std::string name;
    std::string value;
    bool operator==(const CPropertyRow&) const = default;
};

// The rows of a data set's top-level elements in data-set order; elements the
// dictionary does not know get none.
std::vector<CPropertyRow> PropertyRows(const dcm::CDicomTagStream& dataSet,
                                       const dcm::CDicomDictionary& dictionary);

class CPropertiesDlg final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDescriptionWidth = 300;
    static constexpr int kValueWidth = 400;

    // `dataSet` (the image) and `dictionary` must outlive the dialog.
    CPropertiesDlg(const dcm::CDicomTagStream& dataSet, const dcm::CDicomDictionary& dictionary,
                   QWidget* parent = nullptr);

    QTreeWidget* List() const { return m_list; }
    QLineEdit* FilterLine() const { return m_filter; }
    QPushButton* OkButton() const { return m_ok; }

    // Shows only the rows whose name, tag ("(gggg,eeee)" or "ggggeeee") or value holds
    // `text`, ignoring letter case; an empty text shows every row.
    void SetFilter(const QString& text);
    // The selected rows that are shown, in list order, one "name<Tab>value" line each.
    QString SelectedRowsText() const;
    // Puts SelectedRowsText on the clipboard (nothing when no row is selected).
    void CopySelectedRows() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_filter = nullptr;
    QPushButton* m_ok = nullptr;
    QTreeWidget* m_list = nullptr;
    std::vector<CPropertyRow> m_rows;
};
