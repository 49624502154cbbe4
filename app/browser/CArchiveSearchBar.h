#pragma once
// The search bar above the study tree for DICOMweb archives: which archive, the patient's
// name (with the wildcards * and ?), the patient ID, a study date range, the modality (MR
// unless changed) and the accession number, with Search and Cancel. It only gathers what is
// asked; whoever owns it runs the query. It shows only while an archive is set up.

#include <QStringList>
#include <QWidget>

#include "catalogue/CDicomWebArchive.h"

class QComboBox;
class QLineEdit;
class QPushButton;

class CArchiveSearchBar final : public QWidget {
    Q_OBJECT
public:
    explicit CArchiveSearchBar(QWidget* parent = nullptr);

    // The archives to choose from, by name; none hides the bar.
    void SetArchives(const QStringList& names);
    int ArchiveIndex() const;
    // The query of the fields (dates as YYYYMMDD, with the separators typed left out).
    CArchiveQuery Query() const;
    // While a query runs, Search gives way to Cancel.
    void SetBusy(bool busy);

signals:
    void searchRequested();
    void cancelRequested();

private:
    QComboBox* m_archive = nullptr;
    QLineEdit* m_patientName = nullptr;
    QLineEdit* m_patientId = nullptr;
    QLineEdit* m_dateFrom = nullptr;
    QLineEdit* m_dateTo = nullptr;
    QLineEdit* m_modality = nullptr;
    QLineEdit* m_accession = nullptr;
    QPushButton* m_search = nullptr;
    QPushButton* m_cancel = nullptr;
};
