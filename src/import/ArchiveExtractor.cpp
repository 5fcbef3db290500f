#include "import/ArchiveExtractor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <archive.h>
#include <archive_entry.h>
#include <memory>

namespace {
struct ArchiveCloser {
    void operator()(archive *a) const { archive_read_free(a); }
};

QString archiveError(archive *a)
{
    const char *e = archive_error_string(a);
    return e ? QString::fromLocal8Bit(e) : QStringLiteral("errore sconosciuto");
}
} // namespace

bool ArchiveExtractor::isArchiveName(const QString &path)
{
    return path.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".rar"), Qt::CaseInsensitive);
}

QString ArchiveExtractor::safeRelativePath(const QString &entryName)
{
    QString n = entryName;
    n.replace(u'\\', u'/');
    if (n.isEmpty() || n.startsWith(u'/'))
        return {};
    if (n.size() >= 2 && n.at(1) == u':') // drive letter
        return {};
    QStringList parts;
    for (const QString &p : n.split(u'/', Qt::SkipEmptyParts)) {
        if (p == u"..")
            return {};
        if (p == u".")
            continue;
        for (QChar c : p)
            if (c.unicode() < 32)
                return {};
        parts << p;
    }
    return parts.join(u'/');
}

ExtractResult ArchiveExtractor::extract(const QString &archivePath, const QString &destDir) const
{
    ExtractResult r;
    const QString name = QFileInfo(archivePath).fileName();
    auto fail = [&](const QString &why) {
        r.ok = false;
        r.message = why;
        return r;
    };
    std::unique_ptr<archive, ArchiveCloser> a(archive_read_new());
    archive_read_support_format_zip(a.get());
    archive_read_support_format_rar(a.get());
    archive_read_support_format_rar5(a.get());
    if (archive_read_open_filename(a.get(), QFile::encodeName(archivePath).constData(), 64 * 1024) != ARCHIVE_OK)
        return fail(QStringLiteral("L'archivio %1 non può essere aperto: %2").arg(name, archiveError(a.get())));

    const QString root = QDir::cleanPath(QDir(destDir).absolutePath());
    int64_t total = 0;
    int entries = 0;
    archive_entry *entry = nullptr;
    for (;;) {
        const int rc = archive_read_next_header(a.get(), &entry);
        if (rc == ARCHIVE_EOF)
            break;
        if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN)
            return fail(QStringLiteral("L'archivio %1 non può essere letto: %2").arg(name, archiveError(a.get())));
        if (++entries > maxEntries)
            return fail(QStringLiteral("L'archivio %1 contiene troppi file: estrazione interrotta.").arg(name));

        const char *utf8 = archive_entry_pathname_utf8(entry);
        const char *raw = archive_entry_pathname(entry);
        const QString entryName = utf8 ? QString::fromUtf8(utf8) : raw ? QString::fromLocal8Bit(raw) : QString();
        if (archive_entry_is_encrypted(entry))
            return fail(QStringLiteral("L'archivio %1 è protetto da password: non può essere estratto.").arg(name));

        const mode_t type = archive_entry_filetype(entry);
        if (type == AE_IFDIR)
            continue;
        const QString rel = safeRelativePath(entryName);
        if (type != AE_IFREG || archive_entry_hardlink(entry) || archive_entry_symlink(entry) || rel.isEmpty()) {
            r.refused << entryName;
            continue;
        }
        QString target = QDir::cleanPath(root + u'/' + rel);
        if (!target.startsWith(root + u'/')) {
            r.refused << entryName;
            continue;
        }
        QDir().mkpath(QFileInfo(target).absolutePath());
        // Two entries with the same name: keep both.
        for (int n = 1; QFileInfo::exists(target); ++n) {
            const QFileInfo fi(QDir::cleanPath(root + u'/' + rel));
            target = fi.absolutePath() + u'/' + fi.completeBaseName() + QStringLiteral("_%1").arg(n) +
                     (fi.suffix().isEmpty() ? QString() : u'.' + fi.suffix());
        }
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return fail(QStringLiteral("Impossibile scrivere %1: %2").arg(target, out.errorString()));
        char buf[64 * 1024];
        for (;;) {
            const la_ssize_t n = archive_read_data(a.get(), buf, sizeof buf);
            if (n == 0)
                break;
            if (n < 0) {
                out.close();
                out.remove();
                return fail(QStringLiteral("Il file %1 dell'archivio %2 non può essere estratto: %3")
                                .arg(entryName, name, archiveError(a.get())));
            }
            total += n;
            if (total > maxTotalBytes) {
                out.close();
                out.remove();
                return fail(QStringLiteral("L'archivio %1 supera il limite di %2 MB di dati estratti: estrazione interrotta.")
                                .arg(name)
                                .arg(maxTotalBytes / (1024 * 1024)));
            }
            if (out.write(buf, n) != n) {
                const QString why = out.errorString();
                out.close();
                out.remove();
                return fail(QStringLiteral("Impossibile scrivere %1: %2").arg(target, why));
            }
        }
        out.close();
        r.files << target;
    }
    return r;
}
