/*
 * Checks setting values and words the reason of a refusal. The text checks build on one another:
 * backupDirProblem starts with textProblem, which uses hasControlCharacters and characterCount, so
 * a folder path obeys the same limits as other text. No state is kept between calls, but
 * backupDirProblem looks at the file system, so its answer holds for the moment of the call.
 */
#include "archive/SettingChecks.h"

#include "core/FileAccess.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <unistd.h>

namespace SettingChecks {
namespace {
// Folders of the system and of its devices: copies kept there would be lost, would fill the
// system's disk, or would be written to a device.
const char *const systemFolders[] = {"/bin", "/boot", "/dev", "/etc",  "/lib",     "/lib32",   "/lib64", "/libx32",
                                     "/proc", "/run", "/sbin", "/sys", "/usr", "/var/lock", "/var/run"};

bool inSystemFolder(const QString &cleanAbsolute)
{
    if (cleanAbsolute == u"/")
        return true;
    for (const char *f : systemFolders) {
        const QString folder = QLatin1String(f);
        // The added slash keeps the match to whole folder names: /dev/shm is caught by /dev,
        // /development is not.
        if (cleanAbsolute == folder || cleanAbsolute.startsWith(folder + u'/'))
            return true;
    }
    return false;
}

bool presentOrLink(const QFileInfo &fi) { return fi.exists() || fi.isSymLink(); }
} // namespace

int characterCount(const QString &text)
{
    int n = 0;
    // A surrogate pair moves i twice and n once: "€" followed by an emoji is three units and
    // counts 2. An unpaired surrogate counts as one.
    for (qsizetype i = 0; i < text.size(); ++i, ++n)
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
    return n;
}

bool hasControlCharacters(const QString &text)
{
    for (const QChar c : text) {
        const auto cat = c.category();
        if (cat == QChar::Other_Control || cat == QChar::Separator_Line || cat == QChar::Separator_Paragraph)
            return true;
    }
    return false;
}

QString textProblem(const QString &text)
{
    if (hasControlCharacters(text))
        return QStringLiteral("caratteri di controllo (a capo, tabulazione) non ammessi");
    if (characterCount(text) > MaxTextLength)
        return QStringLiteral("al massimo %1 caratteri").arg(MaxTextLength);
    return QString();
}

QString backupDirProblem(const QString &path)
{
    if (const QString why = textProblem(path); !why.isEmpty())
        return why;
    if (path.trimmed().isEmpty())
        return QStringLiteral("indicare una cartella");
    if (!QDir::isAbsolutePath(path))
        return QStringLiteral("serve un percorso assoluto, che inizi con /");
    const QString clean = QDir::cleanPath(path);
    // The part that exists, with its links resolved, and the folders still to be made below it.
    QString existing = clean;
    QStringList missing;
    // Climbs to the nearest entry that exists. With only /mnt/a present, /mnt/a/b/c leaves
    // existing at /mnt/a and missing as b, c. A broken link stops the climb too, though exists()
    // is false for it; otherwise it would pass for a folder still to be made.
    while (!presentOrLink(QFileInfo(existing)) && existing != u"/") {
        missing.prepend(QFileInfo(existing).fileName());
        existing = QFileInfo(existing).path();
    }
    const QString real = QFileInfo(existing).canonicalFilePath(); // empty for a broken link
    const QString target = missing.isEmpty() ? real : QDir::cleanPath(real + u'/' + missing.join(u'/'));
    // Both forms are tested: the path as written, and the target with links resolved, which
    // catches a folder under /home that links into /etc.
    if (inSystemFolder(clean) || (!real.isEmpty() && inSystemFolder(target)))
        return QStringLiteral("cartella di sistema o di dispositivi non ammessa");
    if (real.isEmpty())
        return QStringLiteral("la cartella non esiste e non si può creare");
    const QFileInfo found(real);
    if (missing.isEmpty())
        return found.isDir() ? QString() : QStringLiteral("non è una cartella");
    // Making an entry in a folder takes both write and search permission on it.
    if (!found.isDir() || ::access(fileNameToBytes(real).constData(), W_OK | X_OK) != 0)
        return QStringLiteral("la cartella non esiste e non si può creare");
    return QString();
}

QString integerProblem(const QString &text, int low, int high, int &value)
{
    bool ok = false;
    // Blank text fails the conversion too. value is written only on success, so after a refusal
    // the caller's number is unchanged.
    const int v = text.trimmed().toInt(&ok);
    if (!ok || v < low || v > high)
        return QStringLiteral("un numero intero da %1 a %2").arg(low).arg(high);
    value = v;
    return QString();
}

QString booleanProblem(const QString &text)
{
    return text == u"S" || text == u"N" ? QString() : QStringLiteral("S oppure N");
}

std::optional<TDateTime> parseDateTime(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\S+)(?:\\s+(\\d{1,2}):(\\d{2}))?\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const auto day = TDateTime::parseItalianDate(m.captured(1));
    if (!day)
        return std::nullopt;
    if (m.captured(2).isEmpty())
        return day;
    // The pattern lets through hours and minutes up to 99, hence the range test. "9:05" adds 9 *
    // 3600 + 5 * 60 = 32700 seconds to the day.
    const int hour = m.captured(2).toInt(), minute = m.captured(3).toInt();
    if (hour > 23 || minute > 59)
        return std::nullopt;
    return day->addSecs(hour * 3600 + minute * 60);
}

QString dateTimeProblem() { return QStringLiteral("una data gg/mm/aaaa, con l'ora hh:mm se serve"); }
} // namespace SettingChecks
