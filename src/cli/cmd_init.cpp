/*
 * Creates a new archive with its administrator account. The arguments and the password are settled
 * first, the password coming from a file or from two hidden prompts that must agree. Then follow
 * the login for a server archive, the creation of the database, and the settings and account
 * written through a Tdm. Each stage starts only when the one before it succeeded, and a pending
 * signal is looked for between them. The archive's name goes to stdout only when every stage is
 * done.
 */
#include "cli/Cli.h"

#include "core/AppPaths.h"
#include "archive/ArchiveCreator.h"
#include "archive/db/Database.h"
#include "archive/ServerCredentials.h"
#include "archive/Tdm.h"
#include "core/FileAccess.h"
#include "core/Interrupt.h"

#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {
// One line from the terminal without echo; nullopt at end of input.
std::optional<QString> readHidden(const QString &prompt)
{
    fputs(prompt.toUtf8().constData(), stderr);
    fflush(stderr);
    termios old {};
    const bool tty = tcgetattr(STDIN_FILENO, &old) == 0;
    if (tty) {
        termios quiet = old;
        // Only the echo is switched off: the terminal stays in line mode, so Enter and the erase
        // key still work. TCSAFLUSH also drops keys typed before the prompt appeared.
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    char buf[1024];
    // Ctrl-C leaves the prompt (the read is cut short) and the terminal gets its echo back.
    installInterruptHandlers(true);
    const bool got = fgets(buf, sizeof buf, stdin) != nullptr;
    installInterruptHandlers();
    if (tty)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
    // The user's Enter was not echoed either, so the line break after the prompt has to be written
    // here.
    fputc('\n', stderr);
    if (!got)
        return std::nullopt;
    QString s = QString::fromUtf8(buf);
    while (s.endsWith(u'\n') || s.endsWith(u'\r'))
        s.chop(1);
    // May be an empty string, which is not the same as nullopt; cmdInit refuses both.
    return s;
}

// The first line of the file, without its line end.
std::optional<QString> readPasswordFile(const QString &path, QString &error)
{
    QByteArray data;
    QString why;
    if (!readRegularFile(path, MaxPasswordFileBytes, data, why)) {
        error = QStringLiteral("impossibile leggere il file %1: %2").arg(path, why);
        return std::nullopt;
    }
    // For "abc\r\ndef" the line feed is at 4, the line is "abc\r", and the loop below leaves
    // "abc". Spaces are kept as part of the password.
    const qsizetype end = data.indexOf('\n');
    QByteArray line = end < 0 ? data : data.left(end);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    // An empty first line is refused even when later lines hold text.
    if (line.isEmpty()) {
        error = QStringLiteral("il file %1 non contiene una password").arg(path);
        return std::nullopt;
    }
    return QString::fromUtf8(line);
}
} // namespace

// cronarca init [--admin-password-file F]: a new archive with the current schema and the
// administrator account "admin".
int cmdInit(CliContext &c)
{
    QString passwordFile;
    for (int i = 0; i < c.args.size(); ++i) {
        const QString a = c.args[i];
        // As the last word the option has no value, so it fails this test and ends in the usage
        // error.
        if (a == u"--admin-password-file" && i + 1 < c.args.size()) {
            passwordFile = c.args[++i];
        } else if (a.startsWith(QStringLiteral("--admin-password-file="))) {
            // Everything after the first '=' is taken, so a path that itself holds an '=' comes
            // through whole.
            passwordFile = a.section(u'=', 1);
        } else {
            printLine(c.err, QStringLiteral("cronarca init: argomento non previsto: %1").arg(a));
            printLine(c.err, QStringLiteral("Uso: cronarca init [--archive DB] [--admin-password-file F]"));
            return ExitUsage;
        }
    }
    const QString archive = c.archive.isEmpty() ? defaultArchivePath() : c.archive;

    // The password first, so that nothing is created without it.
    QString password;
    if (!passwordFile.isEmpty()) {
        QString error;
        const auto pw = readPasswordFile(passwordFile, error);
        if (!pw) {
            printLine(c.err, QStringLiteral("cronarca init: %1").arg(error));
            return ExitUsage;
        }
        password = *pw;
    } else if (isatty(STDIN_FILENO)) {
        const auto pw = readHidden(QStringLiteral("Password del nuovo amministratore (utente admin): "));
        // The second prompt appears only if the first one got a line.
        const auto again = pw ? readHidden(QStringLiteral("Conferma la password: ")) : std::nullopt;
        if (!pw || !again || pw->isEmpty() || *pw != *again) {
            printLine(c.err, QStringLiteral("cronarca init: password vuota o non confermata; archivio non creato"));
            return ExitFailed;
        }
        password = *pw;
    } else {
        printLine(c.err, QStringLiteral("cronarca init: senza terminale serve --admin-password-file F"));
        return ExitUsage;
    }

    // Stays as constructed for an archive that is not on a server; create is handed it in both
    // cases.
    ServerLogin login;
    if (Database::isServerName(archive)) {
        const auto l = ServerCredentials::obtain();
        if (!l) {
            printLine(c.err, QStringLiteral("cronarca init: utente e password del server database non disponibili (%1)")
                                 .arg(ServerCredentials::configPath()));
            return ExitFailed;
        }
        login = *l;
    }
    // Last point where stopping leaves nothing to undo, as create has not been called yet.
    if (interruptRequested())
        return stoppedBySignal(c, "init", QStringLiteral("the archive was not created"));
    try {
        const InterruptsHeld held; // the engine is loaded here: a signal must reach us, not it
        ArchiveCreator::create(archive, login.user, login.password);
    } catch (const DbError &e) {
        // With a signal pending, the error is told as the stop and not as a database failure.
        if (interruptRequested())
            return stoppedBySignal(c, "init", QStringLiteral("the archive was not created"));
        printLine(c.err, QStringLiteral("cronarca init: %1").arg(e.message()));
        return ExitFailed;
    }
    // Declared outside the block so that the result outlives the Tdm, which is destroyed before
    // the outcome is told.
    bool ok = false;
    {
        Tdm data;
        try {
            {
                const InterruptsHeld held;
                data.openArchive(archive);
            }
            // The first step that fails skips the others. The signal test comes last, so that a
            // signal during these steps also counts as a failure and leads to the drop.
            ok = data.LoadSettings() && data.createAdminAccount(password) && data.SaveSettings(Tdm::settingKeys()) && !interruptRequested();
            if (!ok)
                data.Database1().drop(); // nothing half-made stays behind
        } catch (const DbError &e) {
            // After a signal the message is left to stoppedBySignal below.
            if (!interruptRequested())
                printLine(c.err, QStringLiteral("cronarca init: %1").arg(e.message()));
            ok = false;
        }
    }
    if (interruptRequested())
        return stoppedBySignal(c, "init", QStringLiteral("the archive was not created"));
    if (!ok) {
        printLine(c.err, QStringLiteral("cronarca init: impossibile creare l'amministratore; archivio non creato"));
        return ExitFailed;
    }
    // Set before the name is printed: the archive is complete by now.
    c.answered = true;
    printLine(c.out, archive);
    return ExitOk;
}
