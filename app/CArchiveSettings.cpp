/*
 * Keeps the archive list as a QSettings array under "Archives" and each archive's secret in a
 * separate file whose name is a hash of the archive's name. Credentials combines an entry's
 * settings with a secret from the environment or, failing that, from the file. Check validates one
 * entry's fields before the dialog saves the list.
 */
#include "app/CArchiveSettings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QUrl>

namespace {

constexpr const char* kArchivesKey = "Archives";

} // namespace

QVector<CArchiveSetting> CArchiveSettings::Load() {
    QSettings settings;
    QVector<CArchiveSetting> archives;
    // Entries with an empty name are skipped, so positions in the result can differ from those in
    // the settings. Unrecognised authentication text falls back to None.
    const int count = settings.beginReadArray(QLatin1String(kArchivesKey));
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        CArchiveSetting archive;
        archive.name = settings.value(QStringLiteral("name")).toString();
        archive.baseUrl = settings.value(QStringLiteral("url")).toString();
        archive.authentication =
            ParseArchiveAuthentication(
                settings.value(QStringLiteral("authentication")).toString().toStdString())
                .value_or(ArchiveAuthentication::None);
        archive.user = settings.value(QStringLiteral("user")).toString();
        if (!archive.name.isEmpty())
            archives.push_back(archive);
    }
    settings.endArray();
    return archives;
}

void CArchiveSettings::Save(const QVector<CArchiveSetting>& archives) {
    QSettings settings;
    // The whole array is removed first, so a shorter list leaves no old entries behind; saving two
    // archives over three deletes the third's keys.
    settings.remove(QLatin1String(kArchivesKey));
    settings.beginWriteArray(QLatin1String(kArchivesKey), static_cast<int>(archives.size()));
    for (int i = 0; i < archives.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("name"), archives[i].name);
        settings.setValue(QStringLiteral("url"), archives[i].baseUrl);
        settings.setValue(QStringLiteral("authentication"),
                          QString::fromLatin1(ArchiveAuthenticationName(archives[i].authentication)));
        settings.setValue(QStringLiteral("user"), archives[i].user);
    }
    settings.endArray();
}

// The file is keyed by the name alone: the first 32 hex digits of the SHA-256 of its UTF-8 text.
// Renaming an archive therefore points at a different file.
QString CArchiveSettings::SecretFile(const QString& name) {
    // Beside the settings, named by a hash: an archive's name may hold anything.
    const QString folder =
        QFileInfo(QSettings().fileName()).absolutePath() + QStringLiteral("/archive-secrets");
    const QByteArray key =
        QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    return folder + QLatin1Char('/') + QString::fromLatin1(key);
}

bool CArchiveSettings::StoreSecret(const QString& name, const QString& secret, QString& error) {
    const QString file = SecretFile(name);
    // mkpath also succeeds when the folder already exists; the folder is then restricted to its
    // owner.
    if (!QDir().mkpath(QFileInfo(file).absolutePath())) {
        error = QStringLiteral("Cannot make the folder for the archive's password.");
        return false;
    }
    QFile::setPermissions(QFileInfo(file).absolutePath(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    std::string why;
    // Writing the file, and its permissions, is left to WriteSecretFile; its message becomes the
    // error.
    if (!WriteSecretFile(file.toStdString(), secret.toStdString(), why)) {
        error = QString::fromStdString(why);
        return false;
    }
    return true;
}

bool CArchiveSettings::HasStoredSecret(const QString& name) {
    return QFileInfo::exists(SecretFile(name));
}

void CArchiveSettings::ForgetSecret(const QString& name) {
    QFile::remove(SecretFile(name));
}

std::optional<CArchiveCredentials> CArchiveSettings::Credentials(const CArchiveSetting& archive,
                                                                 QString& error) {
    CArchiveCredentials credentials;
    credentials.kind = archive.authentication;
    credentials.user = archive.user.toStdString();
    // An archive with no authentication needs no secret, so only its kind and user are filled.
    if (archive.authentication == ArchiveAuthentication::None)
        return credentials;
    // The environment's secret applies to any archive that needs one and takes precedence over its
    // stored file.
    if (const auto secret = SecretFromEnvironment()) {
        credentials.secret = *secret;
        return credentials;
    }
    std::string why;
    const auto secret = ReadSecretFile(SecretFile(archive.name).toStdString(), why);
    if (!secret) {
        // When the file exists but cannot be read, the reader's reason is shown; when it is
        // absent, the user is told to enter a secret.
        error = HasStoredSecret(archive.name)
                    ? QString::fromStdString(why)
                    : QStringLiteral("No password or token is stored for the archive "
                                     "\"%1\": enter it in File > Archives.")
                          .arg(archive.name);
        return std::nullopt;
    }
    credentials.secret = *secret;
    return credentials;
}

QString CArchiveSettings::Check(const CArchiveSetting& archive) {
    if (archive.name.trimmed().isEmpty())
        return QStringLiteral("An archive needs a name.");
    const QUrl url(archive.baseUrl);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return QStringLiteral("The base URL of \"%1\" must be an https:// (or http://) address.")
            .arg(archive.name);
    if (!url.userInfo().isEmpty())
        return QStringLiteral("The base URL of \"%1\" must not hold a user name or password.")
            .arg(archive.name);
    if (archive.authentication == ArchiveAuthentication::Basic && archive.user.isEmpty())
        return QStringLiteral("\"%1\" signs in with a user name: enter it.").arg(archive.name);
    return {};
}
