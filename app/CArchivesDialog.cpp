/*
 * Edits a working copy of the archive list. m_archives follows the list rows by index, m_secrets
 * holds newly typed secrets at the same indices, and m_current is the row shown in the form.
 * Changing rows writes the form back with StoreForm before ShowForm shows the next row. Nothing
 * reaches the settings or the secret files until accept has checked every entry, and Cancel
 * discards the copy. m_loadedNames keeps the names as loaded, so stored secrets can be found and
 * forgotten.
 */
#include "app/CArchivesDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

CArchivesDialog::CArchivesDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Archives"));
    m_archives = CArchiveSettings::Load();
    for (const auto& archive : m_archives)
        m_loadedNames.push_back(archive.name);
    // One slot per archive; an empty string means no new secret was typed for it.
    m_secrets.resize(m_archives.size());

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("ArchiveList"));
    for (const auto& archive : m_archives)
        m_list->addItem(archive.name);
    auto* add = new QPushButton(tr("&Add"), this);
    add->setObjectName(QStringLiteral("ArchiveAdd"));
    m_remove = new QPushButton(tr("&Remove"), this);
    m_remove->setObjectName(QStringLiteral("ArchiveRemove"));

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("ArchiveName"));
    m_url = new QLineEdit(this);
    m_url->setObjectName(QStringLiteral("ArchiveUrl"));
    m_url->setPlaceholderText(QStringLiteral("https://pacs.example/dicom-web"));
    m_authentication = new QComboBox(this);
    m_authentication->setObjectName(QStringLiteral("ArchiveAuthentication"));
    m_authentication->addItem(tr("None"), int(ArchiveAuthentication::None));
    m_authentication->addItem(tr("HTTP basic (user name and password)"), int(ArchiveAuthentication::Basic));
    m_authentication->addItem(tr("Bearer token"), int(ArchiveAuthentication::Bearer));
    m_user = new QLineEdit(this);
    m_user->setObjectName(QStringLiteral("ArchiveUser"));
    m_secret = new QLineEdit(this);
    m_secret->setObjectName(QStringLiteral("ArchiveSecret"));
    m_secret->setEchoMode(QLineEdit::Password);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("ArchiveError"));
    m_error->setWordWrap(true);

    auto* form = new QFormLayout;
    form->addRow(tr("&Name:"), m_name);
    form->addRow(tr("Base &URL:"), m_url);
    form->addRow(tr("&Sign in:"), m_authentication);
    form->addRow(tr("U&ser name:"), m_user);
    form->addRow(tr("&Password or token:"), m_secret);
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(add);
    listButtons->addWidget(m_remove);
    auto* left = new QVBoxLayout;
    left->addWidget(m_list);
    left->addLayout(listButtons);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(form, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(m_error);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &CArchivesDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(add, &QPushButton::clicked, this, &CArchivesDialog::Add);
    connect(m_remove, &QPushButton::clicked, this, &CArchivesDialog::Remove);
    connect(m_list, &QListWidget::currentRowChanged, this, &CArchivesDialog::Select);
    connect(m_authentication, &QComboBox::currentIndexChanged, this, &CArchivesDialog::UpdateFields);
    // Typing a name updates the list row at once; the setting itself changes only in StoreForm.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_current >= 0)
            m_list->item(m_current)->setText(text);
    });
    // An empty list gets a first entry to edit. Otherwise selecting row 0 fires currentRowChanged,
    // which reaches Select and fills the form.
    if (m_archives.isEmpty())
        Add();
    else
        m_list->setCurrentRow(0);
    UpdateFields();
}

void CArchivesDialog::StoreForm() {
    // With no valid row the form belongs to nothing and is not written back.
    if (m_current < 0 || m_current >= m_archives.size())
        return;
    CArchiveSetting& archive = m_archives[m_current];
    archive.name = m_name->text().trimmed();
    archive.baseUrl = m_url->text().trimmed();
    archive.authentication = static_cast<ArchiveAuthentication>(m_authentication->currentData().toInt());
    archive.user = m_user->text().trimmed();
    // An empty secret field keeps the secret typed earlier or the stored file, instead of erasing
    // it.
    if (!m_secret->text().isEmpty())
        m_secrets[m_current] = m_secret->text();
}

void CArchivesDialog::ShowForm() {
    const bool any = m_current >= 0 && m_current < m_archives.size();
    const CArchiveSetting archive = any ? m_archives[m_current] : CArchiveSetting{};
    m_name->setText(archive.name);
    m_url->setText(archive.baseUrl);
    m_authentication->setCurrentIndex(m_authentication->findData(int(archive.authentication)));
    m_user->setText(archive.user);
    // The secret itself never comes back into the window.
    m_secret->clear();
    // "Stored" shows when a secret was typed in this session, or when the name is one of those
    // loaded and its file exists.
    const bool stored =
        any && (!m_secrets[m_current].isEmpty() ||
                (m_loadedNames.contains(archive.name) && CArchiveSettings::HasStoredSecret(archive.name)));
    m_secret->setPlaceholderText(stored ? tr("stored; type to replace") : QString());
    // With no row selected, the main fields are greyed out; UpdateFields handles the user and
    // secret fields.
    for (QWidget* field : {static_cast<QWidget*>(m_name), static_cast<QWidget*>(m_url),
                           static_cast<QWidget*>(m_authentication)})
        field->setEnabled(any);
    m_remove->setEnabled(any);
    UpdateFields();
}

void CArchivesDialog::UpdateFields() {
    const auto kind = static_cast<ArchiveAuthentication>(m_authentication->currentData().toInt());
    const bool any = m_current >= 0;
    // The user name matters only for basic sign-in, and the secret field is disabled only when the
    // archive uses no authentication.
    m_user->setEnabled(any && kind == ArchiveAuthentication::Basic);
    m_secret->setEnabled(any && kind != ArchiveAuthentication::None);
}

void CArchivesDialog::Select(int row) {
    // Selecting the current row again does nothing, so the form is not reloaded and the secret
    // field is not cleared.
    if (row == m_current)
        return;
    StoreForm();
    m_current = row;
    ShowForm();
}

void CArchivesDialog::Add() {
    StoreForm();
    CArchiveSetting archive;
    // The default name counts from the list's size: with two archives the new one is "Archive 3".
    // It may repeat a name, which accept then rejects.
    archive.name = tr("Archive %1").arg(m_archives.size() + 1);
    archive.baseUrl = QStringLiteral("https://");
    m_archives.push_back(archive);
    m_secrets.push_back(QString());
    m_list->addItem(archive.name);
    // The form was just stored, so m_current is set to -1 to make the Select fired by
    // setCurrentRow skip StoreForm.
    m_current = -1;
    m_list->setCurrentRow(static_cast<int>(m_archives.size()) - 1);
}

void CArchivesDialog::Remove() {
    if (m_current < 0)
        return;
    const int row = m_current;
    // Taking the item may change the list's current row and fire Select. With m_current at -1, its
    // StoreForm cannot write the form into a shifted index.
    m_current = -1;
    m_archives.removeAt(row);
    m_secrets.removeAt(row);
    delete m_list->takeItem(row);
    // The list's new current row, or -1 when it is empty, becomes the form's row.
    m_current = m_list->currentRow();
    ShowForm();
}

void CArchivesDialog::accept() {
    // Every entry is checked before anything is written, and duplicate names are refused because
    // the name keys the secret file. The first problem is shown and the dialog stays open.
    StoreForm();
    QStringList names;
    for (const auto& archive : m_archives) {
        QString why = CArchiveSettings::Check(archive);
        if (why.isEmpty() && names.contains(archive.name))
            why = tr("Two archives are called \"%1\".").arg(archive.name);
        if (!why.isEmpty()) {
            m_error->setText(why);
            return;
        }
        names.push_back(archive.name);
    }
    // A failure on any secret returns before the list is saved, so the saved settings are left as
    // they were.
    for (int i = 0; i < m_archives.size(); ++i) {
        if (m_secrets[i].isEmpty())
            continue;
        QString why;
        if (!CArchiveSettings::StoreSecret(m_archives[i].name, m_secrets[i], why)) {
            m_error->setText(why);
            return;
        }
    }
    // Secrets of archives that are gone (or renamed without a new secret) go too.
    for (const auto& name : m_loadedNames)
        if (!names.contains(name))
            CArchiveSettings::ForgetSecret(name);
    // The list is saved last, replacing the whole stored array with the edited entries.
    CArchiveSettings::Save(m_archives);
    QDialog::accept();
}
