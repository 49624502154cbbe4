/*
 * Lays out an archive chooser, six text fields and Search and Cancel, and turns the fields into a
 * CArchiveQuery when asked. Clicking Search or pressing Return in any field emits searchRequested;
 * Cancel emits cancelRequested. The owner answers by reading Query and ArchiveIndex, and brackets
 * the run with SetBusy. SetArchives alone decides whether the bar shows, and it starts hidden.
 */
#include "app/browser/CArchiveSearchBar.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Keeps only digit characters, so dashes, dots or slashes typed between the parts drop out; a
// field of separators alone gives an empty string.
std::string Digits(const QString& text) {
    std::string out;
    for (const QChar c : text)
        if (c.isDigit())
            out += static_cast<char>(c.unicode());
    return out;
}

// Every field gets its object name, a hint shown while it is empty, and a clear button.
QLineEdit* Field(QWidget* parent, const char* name, const QString& placeholder) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setPlaceholderText(placeholder);
    field->setClearButtonEnabled(true);
    return field;
}

} // namespace

CArchiveSearchBar::CArchiveSearchBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ArchiveSearchBar"));
    m_archive = new QComboBox(this);
    m_archive->setObjectName(QStringLiteral("SearchArchive"));
    m_patientName = Field(this, "SearchPatientName", tr("Patient name (* and ?)"));
    m_patientId = Field(this, "SearchPatientId", tr("Patient ID"));
    m_dateFrom = Field(this, "SearchDateFrom", tr("From YYYYMMDD"));
    m_dateTo = Field(this, "SearchDateTo", tr("To YYYYMMDD"));
    m_modality = Field(this, "SearchModality", tr("Modality"));
    m_modality->setText(QStringLiteral("MR"));
    m_accession = Field(this, "SearchAccession", tr("Accession number"));
    m_search = new QPushButton(tr("&Search"), this);
    m_search->setObjectName(QStringLiteral("SearchStart"));
    m_search->setDefault(true);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("SearchCancel"));
    // Cancel starts disabled; SetBusy swaps which of the two buttons can be pressed.
    m_cancel->setEnabled(false);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    // Row 0 holds the archive across both columns and row 1 the name; rows 2 and 3 hold pairs; row
    // 4 holds the modality beside the buttons.
    layout->addWidget(m_archive, 0, 0, 1, 2);
    layout->addWidget(m_patientName, 1, 0, 1, 2);
    layout->addWidget(m_patientId, 2, 0);
    layout->addWidget(m_accession, 2, 1);
    layout->addWidget(m_dateFrom, 3, 0);
    layout->addWidget(m_dateTo, 3, 1);
    layout->addWidget(m_modality, 4, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_search);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons, 4, 1);

    connect(m_search, &QPushButton::clicked, this, &CArchiveSearchBar::searchRequested);
    connect(m_cancel, &QPushButton::clicked, this, &CArchiveSearchBar::cancelRequested);
    for (QLineEdit* field : {m_patientName, m_patientId, m_dateFrom, m_dateTo, m_modality, m_accession})
        connect(field, &QLineEdit::returnPressed, this, &CArchiveSearchBar::searchRequested);
    // Hidden until SetArchives is given at least one name.
    setVisible(false);
}

void CArchiveSearchBar::SetArchives(const QStringList& names) {
    // The choice is kept across a refresh by its text; if that name is gone, the combo box keeps
    // the first item it selected on adding.
    const QString current = m_archive->currentText();
    m_archive->clear();
    m_archive->addItems(names);
    if (const int at = m_archive->findText(current); at >= 0)
        m_archive->setCurrentIndex(at);
    setVisible(!names.isEmpty());
}

// -1 when the list is empty.
int CArchiveSearchBar::ArchiveIndex() const {
    return m_archive->currentIndex();
}

CArchiveQuery CArchiveSearchBar::Query() const {
    CArchiveQuery query;
    query.patientName = m_patientName->text().trimmed().toStdString();
    query.patientId = m_patientId->text().trimmed().toStdString();
    query.dateFrom = Digits(m_dateFrom->text());
    query.dateTo = Digits(m_dateTo->text());
    // Upper-cased, so "mr" typed by hand is sent as "MR".
    query.modality = m_modality->text().trimmed().toUpper().toStdString();
    query.accessionNumber = m_accession->text().trimmed().toStdString();
    return query;
}

// Exactly one of the two buttons is enabled at any time.
void CArchiveSearchBar::SetBusy(bool busy) {
    m_search->setEnabled(!busy);
    m_cancel->setEnabled(busy);
}
