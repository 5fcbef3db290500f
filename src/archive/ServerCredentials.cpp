/*
 * Obtains the login for the database server from the per-user settings file or, when that file
 * does not exist, by asking for it. readFile returns no login both for a missing file and for a
 * refused one, and the error text tells them apart: obtain goes on to the questions only if the
 * text stayed empty. A file that exists but is refused ends the attempt with a warning.
 */
#include "archive/ServerCredentials.h"

#include "core/FileAccess.h"
#include "core/Interaction.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace ServerCredentials {

QString configPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/cronarca-server.conf");
}

std::optional<ServerLogin> readFile(const QString &path, QString *error)
{
    QString dummy;
    QString &err = error ? *error : dummy;
    err.clear();
    QFileInfo fi(path);
    if (!fi.exists())
        return std::nullopt;
    const auto perms = fi.permissions();
    if (perms & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther)) {
        err = QStringLiteral("Il file %1 con le credenziali del server database è accessibile ad altri utenti: "
                             "rendetelo leggibile solo al proprietario (chmod 600) e riprovate.")
                  .arg(path);
        return std::nullopt;
    }
    // A settings file is small; anything larger, or not a file at all (a FIFO would never
    // answer), is not ours.
    QByteArray data;
    QString why;
    if (!readRegularFile(path, MaxPasswordFileBytes, data, why)) {
        err = QStringLiteral("Impossibile leggere il file %1: %2.").arg(path, why);
        return std::nullopt;
    }
    ServerLogin login;
    // Trimming also drops the carriage return of a file with CRLF line ends. When a key is
    // repeated the last line wins.
    for (const QByteArray &raw : data.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // Only the first '=' divides the line, so password=a=b gives a=b; a line with no '=' or
        // with nothing before it is passed over.
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == u"user")
            login.user = value;
        else if (key == u"password")
            login.password = value;
    }
    // Only the user name is required: without a password line the login is returned with an empty
    // password.
    if (login.user.isEmpty()) {
        err = QStringLiteral("Il file %1 non indica l'utente del server database (user=...).").arg(path);
        return std::nullopt;
    }
    return login;
}

std::optional<ServerLogin> obtain()
{
    QString error;
    if (auto login = readFile(configPath(), &error))
        return login;
    if (!error.isEmpty()) {
        userInteraction().warning(error);
        return std::nullopt;
    }
    const QString caption = QStringLiteral("Server database");
    auto user = userInteraction().textInput(caption, QStringLiteral("Utente del server database:"));
    if (!user || user->trimmed().isEmpty())
        return std::nullopt;
    // Unlike the name, the password is kept as typed, outer spaces included, and may be empty.
    auto password = userInteraction().textInput(caption, QStringLiteral("Password del server database:"), QString(), true);
    if (!password)
        return std::nullopt;
    return ServerLogin{user->trimmed(), *password};
}

} // namespace ServerCredentials
