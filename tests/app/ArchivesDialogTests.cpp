// File > Archives...: what the dialog saves, and where the password or token goes (never
// into the settings, never back into the window).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>

#include "app/CArchiveSettings.h"
#include "app/CArchivesDialog.h"

namespace {

// Looks up a named child widget; a missing one records a test failure that names the field.
template <typename T> T* Field(const QDialog& dialog, const char* name) {
    auto* field = dialog.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(field, nullptr) << name;
    return field;
}

struct Entry {
    const char* name;
    const char* url;
    int authentication; // index in the combo box: none, basic, bearer
    const char* user;
    const char* secret;
};

// Fills the form fields of the dialog's current entry; authentication is the combo box index.
void Fill(CArchivesDialog& dialog, const Entry& entry) {
    Field<QLineEdit>(dialog, "ArchiveName")->setText(QString::fromUtf8(entry.name));
    Field<QLineEdit>(dialog, "ArchiveUrl")->setText(QString::fromUtf8(entry.url));
    Field<QComboBox>(dialog, "ArchiveAuthentication")->setCurrentIndex(entry.authentication);
    Field<QLineEdit>(dialog, "ArchiveUser")->setText(QString::fromUtf8(entry.user));
    Field<QLineEdit>(dialog, "ArchiveSecret")->setText(QString::fromUtf8(entry.secret));
}

// Reads the raw bytes of the default QSettings file, so a test can search it for secret text.
// sync() flushes pending writes first; an unopenable file gives an empty array.
QByteArray SettingsBytes() {
    QSettings().sync();
    QFile file(QSettings().fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ArchivesDialog : public ::testing::Test {
protected:
    // Clears the secret of every archive left in the settings, then saves an empty list, so each
    // test starts with no archives and no token in the environment.
    void SetUp() override {
        qunsetenv("PIXRA_ARCHIVE_TOKEN");
        for (const auto& archive : CArchiveSettings::Load())
            CArchiveSettings::ForgetSecret(archive.name);
        CArchiveSettings::Save({});
    }
    void TearDown() override { qunsetenv("PIXRA_ARCHIVE_TOKEN"); }
};

TEST_F(ArchivesDialog, SavesTheArchivesAndKeepsTheSecretOutOfTheSettingsAndTheWindow) {
    {
        CArchivesDialog dialog;
        // A Basic entry with a user and password. After Add, the Bearer entry is filled in; accept
        // saves both, as the Load below confirms.
        Fill(dialog, {"Hospital", "https://pacs.example/dicom-web", 1, "dr.who", "s3cret!pw"});
        Field<QPushButton>(dialog, "ArchiveAdd")->click();
        Fill(dialog, {"Research", "https://research.example/wado", 2, "", "token-abc"});
        dialog.accept();
        // On failure the dialog's error label is printed.
        EXPECT_EQ(dialog.result(), QDialog::Accepted)
            << Field<QLabel>(dialog, "ArchiveError")->text().toStdString();
    }
    const auto archives = CArchiveSettings::Load();
    ASSERT_EQ(archives.size(), 2);
    EXPECT_EQ(archives[0], (CArchiveSetting{"Hospital", "https://pacs.example/dicom-web",
                                            ArchiveAuthentication::Basic, "dr.who"}));
    EXPECT_EQ(archives[1].authentication, ArchiveAuthentication::Bearer);
    // The raw settings hold the URL host, but neither the password nor the token.
    const QByteArray stored = SettingsBytes();
    EXPECT_TRUE(stored.contains("pacs.example"));
    EXPECT_FALSE(stored.contains("s3cret")) << stored.toStdString();
    EXPECT_FALSE(stored.contains("token-abc"));

    QString error;
    // The stored password and user come back through Credentials, not from the settings file.
    const auto credentials = CArchiveSettings::Credentials(archives[0], error);
    ASSERT_TRUE(credentials) << error.toStdString();
    EXPECT_EQ(credentials->secret, "s3cret!pw");
    EXPECT_EQ(credentials->user, "dr.who");
    // The environment's token wins over the stored one.
    qputenv("PIXRA_ARCHIVE_TOKEN", "from-env");
    EXPECT_EQ(CArchiveSettings::Credentials(archives[1], error)->secret, "from-env");
    qunsetenv("PIXRA_ARCHIVE_TOKEN");
    // With the variable unset, the token stored through the dialog is returned.
    EXPECT_EQ(CArchiveSettings::Credentials(archives[1], error)->secret, "token-abc");

    // Opened again, the dialog says a secret is stored and shows none.
    CArchivesDialog again;
    // The reopened dialog shows the saved first entry with an empty, masked secret field and a
    // placeholder hint.
    EXPECT_EQ(Field<QLineEdit>(again, "ArchiveName")->text(), "Hospital");
    EXPECT_EQ(Field<QLineEdit>(again, "ArchiveSecret")->text(), "");
    EXPECT_EQ(Field<QLineEdit>(again, "ArchiveSecret")->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(Field<QLineEdit>(again, "ArchiveSecret")->placeholderText().isEmpty());
    // Removing an archive forgets its secret too.
    Field<QPushButton>(again, "ArchiveRemove")->click();
    again.accept();
    // One archive is left after Remove and accept.
    ASSERT_EQ(CArchiveSettings::Load().size(), 1);
    // The removed archive's credentials no longer resolve, and the error does not quote the old
    // secret.
    EXPECT_FALSE(CArchiveSettings::Credentials(archives[0], error));
    EXPECT_FALSE(error.contains("s3cret"));
}

TEST_F(ArchivesDialog, AnUnusableEntryKeepsTheDialogOpenAndSavesNothing) {
    // Each case pairs an entry with a fragment its error must contain: an empty name, a non-https
    // or scheme-less URL, a URL holding a user and password, and Basic with a password but no
    // user.
    const struct {
        Entry entry;
        const char* says;
    } cases[] = {
        {{"", "https://pacs.example/dicom-web", 0, "", ""}, "needs a name"},
        {{"A", "ftp://pacs.example/dicom-web", 0, "", ""}, "https://"},
        {{"A", "pacs.example", 0, "", ""}, "https://"},
        {{"A", "https://dr:pw@pacs.example/dicom-web", 0, "", ""}, "must not hold a user name"},
        {{"A", "https://pacs.example/dicom-web", 1, "", "pw"}, "enter it"},
    };
    // A fresh dialog for each case; since SetUp emptied the settings, Load must still be empty
    // after each refused accept.
    for (const auto& c : cases) {
        CArchivesDialog dialog;
        Fill(dialog, c.entry);
        dialog.accept();
        EXPECT_NE(dialog.result(), QDialog::Accepted) << c.says;
        EXPECT_TRUE(Field<QLabel>(dialog, "ArchiveError")->text().contains(QString::fromLatin1(c.says)))
            << Field<QLabel>(dialog, "ArchiveError")->text().toStdString();
        EXPECT_TRUE(CArchiveSettings::Load().isEmpty()) << c.says;
    }
}

} // namespace
