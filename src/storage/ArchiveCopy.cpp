#include "storage/ArchiveCopy.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
bool insideFolder(const QString &root, const QString &path)
{
    const QString r = QDir::cleanPath(QDir(root).absolutePath());
    const QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return p.startsWith(r + u'/');
}

QByteArray fileDigest(const QString &path, bool *ok)
{
    QFile f(path);
    *ok = f.open(QIODevice::ReadOnly);
    if (!*ok)
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    *ok = h.addData(&f);
    return h.result();
}

bool sameContent(const QString &a, const QString &b)
{
    if (QFileInfo(a).size() != QFileInfo(b).size())
        return false;
    bool okA = false, okB = false;
    const QByteArray da = fileDigest(a, &okA), db = fileDigest(b, &okB);
    return okA && okB && da == db;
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
    for (QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 32 || u == 127 || c == u'/' || c == u'\\' || c == u':' || c == u'*' || c == u'?' || c == u'"' ||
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

ArchiveCopyResult ArchiveCopies::copy(const QString &source, const QString &backupDir, const QString &folder,
                                      const QString &fileName)
{
    ArchiveCopyResult r;
    QString target = targetFor(folder, fileName);
    if (folder.isEmpty() || !insideFolder(backupDir, target)) {
        r.error = QStringLiteral("percorso di archivio non valido");
        return r;
    }
    if (!QDir().mkpath(folder)) {
        r.error = QStringLiteral("impossibile creare la cartella %1").arg(folder);
        return r;
    }
    const QFileInfo base(target);
    for (int n = 1; QFileInfo::exists(target); ++n) {
        if (sameContent(source, target)) {
            r.ok = true;
            r.path = target;
            return r;
        }
        target = base.absolutePath() + u'/' + base.completeBaseName() + QStringLiteral("_%1").arg(n) +
                 (base.suffix().isEmpty() ? QString() : u'.' + base.suffix());
    }
    if (!QFile::copy(source, target)) {
        QFile src(source);
        r.error = src.exists() ? QStringLiteral("copia di %1 in %2 non riuscita").arg(source, target)
                               : QStringLiteral("il file %1 non esiste").arg(source);
        return r;
    }
    m_created << target;
    r.ok = true;
    r.created = true;
    r.path = target;
    return r;
}

void ArchiveCopies::rollback()
{
    for (const QString &f : m_created)
        QFile::remove(f);
    m_created.clear();
}
