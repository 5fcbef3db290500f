#include "storage/ArchiveCopy.h"

#include "core/FileAccess.h"
#include "storage/PendingCopies.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
bool insideFolder(const QString &root, const QString &path)
{
    const QString r = QDir::cleanPath(QDir(root).absolutePath());
    const QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return p.startsWith(r + u'/');
}

QByteArray fileDigest(const QString &path, bool *ok)
{
    QFile f;
    QString why;
    *ok = openRegularFile(f, path, why);
    if (!*ok)
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    *ok = h.addData(&f);
    return h.result();
}

qint64 fileSize(const QString &path)
{
    QFile f;
    QString why;
    return openRegularFile(f, path, why) ? f.size() : -1;
}

bool sameContent(const QString &a, const QString &b)
{
    if (fileSize(a) != fileSize(b))
        return false;
    bool okA = false, okB = false;
    const QByteArray da = fileDigest(a, &okA), db = fileDigest(b, &okB);
    return okA && okB && da == db;
}

// Writes a folder's entries to the disk, so that a name just added to it survives a power
// cut (the file's content was flushed by the copy itself).
bool syncFolder(const QString &folder, QString &why)
{
    const int fd = ::open(fileNameToBytes(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        why = QString::fromLocal8Bit(std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

// The folder and those of its parents that do not exist yet, up to the first that does:
// the folders whose entries change when the folder is made.
QStringList foldersToSync(const QString &folder)
{
    QStringList out{folder};
    QString f = folder;
    while (!pathExists(f)) {
        const QString parent = QFileInfo(f).absolutePath();
        if (parent == f)
            break;
        out << parent;
        f = parent;
    }
    return out;
}

// A part of a file name that is not a number counts as 0.
int numberOrZero(const QString &s)
{
    if (s.isEmpty())
        return 0;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return 0;
    return s.toInt();
}
} // namespace

QString sanitizePathComponent(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        const char16_t u = c.unicode();
        // A byte of the source name that was not UTF-8 stays that byte (fileNameToBytes), and
        // a character outside the basic plane stays whole: the copy keeps the source's name.
        if (isEscapedFileNameByte(u)) {
            out += c;
            continue;
        }
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            out += c;
            out += name.at(++i);
            continue;
        }
        if (u < 32 || u == 127 || c.isSurrogate() || c == u'/' || c == u'\\' || c == u':' || c == u'*' || c == u'?' || c == u'"' ||
            c == u'<' || c == u'>' || c == u'|')
            out += u'_';
        else
            out += c;
    }
    out = out.trimmed();
    if (out.isEmpty() || out == u"." || out == u"..")
        return QStringLiteral("_");
    return out;
}

bool downloadDateFromFileName(const QString &fileName, const QString &prefix, NameDate &out)
{
    const QFileInfo fi(fileName);
    const QString name = fi.fileName();
    if (!name.toUpper().endsWith(QLatin1String(".DDD")) || !name.startsWith(prefix, Qt::CaseInsensitive))
        return false;
    const QString part = name.mid(prefix.size(), 13);
    if (part.size() < 13 || part.at(8) != u'_')
        return false;
    NameDate d;
    d.year = numberOrZero(part.mid(0, 4));
    d.month = numberOrZero(part.mid(4, 2));
    d.day = numberOrZero(part.mid(6, 2));
    d.hour = numberOrZero(part.mid(9, 2));
    d.minute = numberOrZero(part.mid(11, 2));
    if (d.year <= 0 || d.month <= 0 || d.day <= 0 || !QDate::isValid(d.year, d.month, d.day))
        return false;
    if (d.hour > 23 || d.minute > 59)
        return false;
    out = d;
    return true;
}

QString ArchiveCopies::folderFor(const QString &backupDir, const QStringList &parts)
{
    QString folder = QDir::cleanPath(QDir(backupDir).absolutePath());
    for (const QString &p : parts)
        folder += u'/' + sanitizePathComponent(p);
    return insideFolder(backupDir, folder) ? folder : QString();
}

QString ArchiveCopies::targetFor(const QString &folder, const QString &fileName)
{
    return QDir::cleanPath(folder + u'/' + sanitizePathComponent(QFileInfo(fileName).fileName()));
}

// The names a copy may take, each tried in turn (i from 0 to NumberedNames + 1): the file's own
// name, then a few numbered ones, then one made from the content's digest. A bounded list, so
// that many different files of one name cost no more each than the first; the same content
// always finds itself. The digest is read only when its turn comes: most copies take the first
// name. Empty when there is no such name.
QString ArchiveCopies::candidateName(const QString &target, const QString &source, int i)
{
    if (i == 0)
        return target;
    const QFileInfo base(target);
    const QString stem = base.absolutePath() + u'/' + base.completeBaseName();
    const QString ext = base.suffix().isEmpty() ? QString() : u'.' + base.suffix();
    if (i <= NumberedNames)
        return stem + QStringLiteral("_%1").arg(i) + ext;
    bool ok = false;
    const QByteArray digest = i == NumberedNames + 1 ? fileDigest(source, &ok) : QByteArray();
    return ok ? stem + u'_' + QString::fromLatin1(digest.toHex().left(16)) + ext : QString();
}

ArchiveCopyResult ArchiveCopies::copy(const QString &source, const QString &backupDir, const QString &folder,
                                      const QString &fileName)
{
    ArchiveCopyResult r;
    const QString target = targetFor(folder, fileName);
    if (folder.isEmpty() || !insideFolder(backupDir, target)) {
        r.error = QStringLiteral("percorso di archivio non valido");
        return r;
    }
    QString why;
    const QStringList changedFolders = foldersToSync(folder);
    if (!makePrivatePath(folder, why)) {
        r.error = QStringLiteral("impossibile creare la cartella %1").arg(why);
        return r;
    }
    for (int i = 0; i <= NumberedNames + 1; ++i) {
        const QString candidate = candidateName(target, source, i);
        if (candidate.isEmpty())
            break;
        if (pathExists(candidate)) {
            if (!sameContent(source, candidate))
                continue;
            r.ok = true;
            r.path = candidate;
            return r;
        }
        // Written down before the file exists: should the program die before the unit of work
        // ends, the next start removes a copy that no record names.
        if (!PendingCopies::add(backupDir, candidate, why)) {
            r.error = why;
            return r;
        }
        if (!copyFilePrivately(source, candidate, why)) {
            r.error = QStringLiteral("copia di %1 in %2 non riuscita: %3").arg(storableFileName(source), candidate, why);
            return r;
        }
        m_created << candidate;
        // The download's record may be committed right after: the copy's name must be on the
        // disk by then, as its content is.
        for (const QString &f : changedFolders)
            if (!syncFolder(f, why)) {
                ::unlink(fileNameToBytes(candidate).constData());
                m_created.removeLast();
                r.error = QStringLiteral("scrittura della cartella %1 non riuscita: %2").arg(f, why);
                return r;
            }
        r.ok = true;
        r.created = true;
        r.path = candidate;
        return r;
    }
    r.error = QStringLiteral("nella cartella %1 ci sono già troppi file diversi di nome %2").arg(folder, QFileInfo(target).fileName());
    return r;
}

void ArchiveCopies::rollback()
{
    for (const QString &f : m_created)
        ::unlink(fileNameToBytes(f).constData());
    m_created.clear();
}
