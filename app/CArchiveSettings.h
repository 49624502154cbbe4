#pragma once
// The archives the user set up (File > Archives...): name, base URL and how to sign in, kept
// in the settings. The password or token is never in the settings: it is kept in a file of
// its own beside them that only the user may read (0600), or taken from the environment
// (PIXRA_ARCHIVE_TOKEN, which wins), and it is never shown again once entered.

#include <QString>
#include <QVector>

#include <optional>

#include "catalogue/ArchiveCredentials.h"

struct CArchiveSetting {
    QString name;
    QString baseUrl;
    ArchiveAuthentication authentication = ArchiveAuthentication::None;
    QString user;
    bool operator==(const CArchiveSetting&) const = default;
};

class CArchiveSettings {
public:
    static QVector<CArchiveSetting> Load();
    static void Save(const QVector<CArchiveSetting>& archives);

    // Stores the secret of an archive (its file made 0600); false with `error` on failure.
    [[nodiscard]] static bool StoreSecret(const QString& name, const QString& secret, QString& error);
    static bool HasStoredSecret(const QString& name);
    static void ForgetSecret(const QString& name);
    // The credentials to use: the environment's secret, else the stored one. None, with
    // `error`, when the archive needs a secret and none can be had.
    static std::optional<CArchiveCredentials> Credentials(const CArchiveSetting& archive, QString& error);

    // Why the entry cannot be used; empty when it can.
    static QString Check(const CArchiveSetting& archive);

private:
    static QString SecretFile(const QString& name);
};
