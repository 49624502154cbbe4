#pragma once
// File > Archives...: the list of archives with, for the one selected, its name, base URL,
// how it signs in (none, HTTP basic, bearer token), its user name and a password field that
// is never filled in: a stored secret shows only as "stored", and typing replaces it. OK
// checks every entry and saves; nothing is saved while an entry is unusable.

#include <QDialog>
#include <QMap>
#include <QVector>

#include "app/CArchiveSettings.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class CArchivesDialog final : public QDialog {
    Q_OBJECT
public:
    explicit CArchivesDialog(QWidget* parent = nullptr);

    void accept() override;

private:
    void Select(int row);
    void StoreForm();
    void ShowForm();
    void Add();
    void Remove();
    void UpdateFields();

    QVector<CArchiveSetting> m_archives;
    QStringList m_loadedNames;
    // Secrets typed, by entry, until OK stores them.
    QVector<QString> m_secrets;
    int m_current = -1;

    QListWidget* m_list = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_url = nullptr;
    QComboBox* m_authentication = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_secret = nullptr;
    QPushButton* m_remove = nullptr;
    QLabel* m_error = nullptr;
};
