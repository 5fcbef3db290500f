/*
 * Unpacks zip and rar archives with libarchive, entry by entry, into a given folder. For each
 * header, extract settles the name and type, refuses or skips what must not be written, picks a
 * free target name and lets EntryWriter copy the data under the size limits. The byte total and
 * the table of used names are shared by all entries of one run. A failed entry is recorded and the
 * loop goes on, while a broken archive or too many entries end it, with the files extracted so far
 * still in the result.
 */
#include "import/ArchiveExtractor.h"

#include "core/FileAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {
struct ArchiveCloser {
    void operator()(archive *a) const { archive_read_free(a); }
};

// The library's words, else the system's reason; one line either way.
QString archiveError(archive *a)
{
    const char *e = archive_error_string(a);
    if (e && *e)
        return printableLine(QString::fromLocal8Bit(e));
    // Positive codes are system errno values; libarchive's own codes, such as the one for
    // miscellaneous errors, are negative and have no system text.
    const int err = archive_errno(a);
    return err > 0 ? systemError(err) : QStringLiteral("archivio danneggiato");
}
} // namespace

bool ArchiveExtractor::isArchiveName(const QString &path)
{
    // Only the name is looked at; whether the content is an archive shows when extract opens it.
    return path.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".rar"), Qt::CaseInsensitive);
}

// Works on the text alone and doesn't touch the disk. "./dir//f.ddd" becomes "dir/f.ddd";
// "/f.ddd", "C:\f.ddd" and "dir/../f.ddd" all give an empty string. A name made only of "." parts
// also comes out empty and is therefore refused.
QString ArchiveExtractor::safeRelativePath(const QString &entryName)
{
    QString n = entryName;
    // Must come before the checks and the split; otherwise "..\f.ddd" would pass as a single
    // harmless-looking part.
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

namespace {
// One entry's data into target, at most limit bytes. Answers the reason when it failed.
enum class EntryEnd { Done, TooLarge, CapReached, ReadFailed, WriteFailed };

struct EntryWriter {
    archive *a;
    // Refers to the counter in extract, so it grows across entries. Bytes of entries that are
    // later discarded count too.
    int64_t &total;
    int64_t maxTotal;
    int64_t maxEntry;
    QString why;
    bool fatal = false; // the reader cannot go on past this entry

    EntryEnd write(const QString &target)
    {
        const QByteArray native = fileNameToBytes(target);
        // O_EXCL makes the open fail if anything, even a symbolic link, already has this name, so
        // no existing file is overwritten. Only the owner can read the result.
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            why = systemError(errno);
            return EntryEnd::WriteFailed;
        }
        const EntryEnd end = copyData(fd);
        // Closing can report a write error that was held back until then. It matters only after a
        // complete copy; otherwise the earlier reason is kept. The text is taken before unlink,
        // which could change errno.
        if (::close(fd) != 0 && end == EntryEnd::Done) {
            why = systemError(errno);
            ::unlink(native.constData());
            return EntryEnd::WriteFailed;
        }
        // A partly written file must not remain in the folder.
        if (end != EntryEnd::Done)
            ::unlink(native.constData());
        return end;
    }

private:
    EntryEnd copyData(int fd)
    {
        int64_t entryBytes = 0;
        char buf[64 * 1024];
        for (;;) {
            const la_ssize_t n = archive_read_data(a, buf, sizeof buf);
            if (n == 0)
                return EntryEnd::Done;
            if (n < 0) {
                why = archiveError(a);
                fatal = n == ARCHIVE_FATAL;
                return EntryEnd::ReadFailed;
            }
            entryBytes += n;
            total += n;
            // Both limits are tested before the block is written, so the block that crosses one
            // never reaches the disk. The entry limit comes first: an entry breaking both is
            // TooLarge, and the next entry with data then reports CapReached.
            if (entryBytes > maxEntry)
                return EntryEnd::TooLarge;
            if (total > maxTotal)
                return EntryEnd::CapReached;
            for (const char *p = buf; p < buf + n;) {
                // A write may take only part of the block. If 4096 of 65536 bytes are taken, p
                // moves on by 4096 and the next round offers the remaining 61440.
                const ssize_t w = ::write(fd, p, size_t(buf + n - p));
                if (w < 0) {
                    if (errno == EINTR)
                        continue;
                    why = systemError(errno);
                    return EntryEnd::WriteFailed;
                }
                p += w;
            }
        }
    }
};
} // namespace

ExtractResult ArchiveExtractor::extract(const QString &archivePath, const QString &destDir) const
{
    ExtractResult r;
    const QString name = storableFileName(QFileInfo(archivePath).fileName());
    const auto failEntry = [&](const QString &entry, const QString &why) {
        // r.ok is still true only at the first problem, so the message keeps that one while later
        // problems just join the failures.
        if (r.ok)
            r.message = entry.isEmpty() ? why : QStringLiteral("%1: %2").arg(entry, why);
        r.ok = false;
        r.failures.push_back({entry, why});
    };
    const auto fail = [&](const QString &why) {
        failEntry(QString(), why);
        return r;
    };
    QFile source; // outlives the reader, which reads from its descriptor
    QString openWhy;
    if (!openRegularFile(source, archivePath, openWhy))
        return fail(QStringLiteral("L'archivio %1 non può essere aperto: %2").arg(name, openWhy));
    std::unique_ptr<archive, ArchiveCloser> a(archive_read_new());
    archive_read_support_format_zip(a.get());
    archive_read_support_format_rar(a.get());
    archive_read_support_format_rar5(a.get());
    if (archive_read_open_fd(a.get(), source.handle(), 64 * 1024) != ARCHIVE_OK)
        return fail(QStringLiteral("L'archivio %1 non può essere aperto: %2").arg(name, archiveError(a.get())));

    const QString root = QDir::cleanPath(QDir(destDir).absolutePath());
    int64_t total = 0;
    int entries = 0;
    bool capReached = false;
    QHash<QString, int> taken; // target paths handed out, and the last number used for each
    archive_entry *entry = nullptr;
    for (;;) {
        const int rc = archive_read_next_header(a.get(), &entry);
        if (rc == ARCHIVE_EOF)
            break;
        // A warning still delivers a usable header; any other code ends the run.
        if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN)
            return fail(QStringLiteral("L'archivio %1 non può essere letto: %2").arg(name, archiveError(a.get())));
        // Directories count as well. With the default of 100000, the 100001st header stops the
        // extraction.
        if (++entries > maxEntries)
            return fail(QStringLiteral("L'archivio %1 contiene troppi file: estrazione interrotta.").arg(name));

        const char *utf8 = archive_entry_pathname_utf8(entry);
        const char *raw = archive_entry_pathname(entry);
        const QString entryName = utf8 ? QString::fromUtf8(utf8) : raw ? fileNameFromBytes(QByteArray(raw)) : QString();
        const mode_t type = archive_entry_filetype(entry);
        // Folders are created when a file needs them, so an empty folder in the archive leaves no
        // trace.
        if (type == AE_IFDIR)
            continue;
        if (capReached) {
            // Named, so that nothing of the archive goes missing without a word.
            failEntry(entryName, QStringLiteral("non estratto: limite di %1 MB di dati estratti raggiunto")
                                     .arg(maxTotalBytes / (1024 * 1024)));
            continue;
        }
        if (archive_entry_is_encrypted(entry)) {
            // Sets the message itself rather than through failEntry, so that it speaks of the
            // archive while the failure names the entry.
            if (r.ok)
                r.message = QStringLiteral("L'archivio %1 è protetto da password: non può essere estratto.").arg(name);
            r.ok = false;
            r.failures.push_back({entryName, QStringLiteral("protetto da password")});
            continue;
        }
        // An unsafe entry is never written, and it is a failure of its own: nothing of the
        // archive goes missing without a word.
        const auto refuse = [&](const QString &why) {
            r.refused << entryName;
            failEntry(entryName, why);
        };
        const QString rel = safeRelativePath(entryName);
        // Tested before the file type, because a hard link entry can present itself as a regular
        // file.
        if (archive_entry_hardlink(entry) || archive_entry_symlink(entry) || type == AE_IFLNK) {
            refuse(QStringLiteral("collegamento: non estratto"));
            continue;
        }
        if (type != AE_IFREG) {
            refuse(QStringLiteral("non è un file regolare: non estratto"));
            continue;
        }
        if (rel.isEmpty()) {
            refuse(QStringLiteral("percorso non sicuro: non estratto"));
            continue;
        }
        // Spares unpacking when the header already declares too much. The declared size may be
        // absent or wrong, so copyData counts the real bytes as well.
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > maxEntryBytes) {
            failEntry(entryName, QStringLiteral("file troppo grande"));
            continue;
        }
        QString target = QDir::cleanPath(root + u'/' + rel);
        // Compared with the slash included, so that with root "/tmp/a" a path "/tmp/ab/f" does not
        // count as inside.
        if (!target.startsWith(root + u'/')) {
            refuse(QStringLiteral("percorso non sicuro: non estratto"));
            continue;
        }
        QString why;
        if (!makePrivatePath(QFileInfo(target).absolutePath(), why)) {
            failEntry(entryName, why);
            continue;
        }
        target = freeName(target, taken);
        EntryWriter w{a.get(), total, maxTotalBytes, maxEntryBytes, {}};
        switch (w.write(target)) {
        case EntryEnd::Done:
            r.files << target;
            r.entries << entryName;
            break;
        case EntryEnd::TooLarge:
            failEntry(entryName, QStringLiteral("file troppo grande"));
            break;
        case EntryEnd::CapReached:
            capReached = true;
            // Passed without an entry name so that the message reads as a sentence about the
            // archive; the name is put into the failure record afterwards.
            failEntry(QString(), QStringLiteral("L'archivio %1 supera il limite di %2 MB di dati estratti: estrazione interrotta.")
                                     .arg(name)
                                     .arg(maxTotalBytes / (1024 * 1024)));
            r.failures.back().entry = entryName;
            break;
        case EntryEnd::ReadFailed:
            failEntry(entryName, QStringLiteral("non può essere estratto: %1").arg(w.why));
            // After a fatal error the reader can't deliver further headers; after other read
            // errors the next entry is still tried.
            if (w.fatal) // told once, at the entry where the archive broke
                return r;
            break;
        case EntryEnd::WriteFailed:
            failEntry(entryName, QStringLiteral("impossibile scriverlo nella cartella temporanea: %1").arg(w.why));
            break;
        }
    }
    return r;
}

// Two entries of the same name are both kept: the later ones get "_N". Names handed out are
// remembered, so that many entries of one name cost one step each.
QString ArchiveExtractor::freeName(const QString &target, QHash<QString, int> &taken)
{
    // Three entries "f.ddd" become "f.ddd", "f_1.ddd" and "f_2.ddd". The number goes before the
    // last suffix: "a.tar.gz" gives "a.tar_1.gz".
    if (!taken.contains(target) && !pathExists(target)) {
        taken.insert(target, 0);
        return target;
    }
    const QFileInfo fi(target);
    // A reference into the table, so the raised number is remembered for the next entry of this
    // name. The insert below waits until the loop is done with it, since inserting can move the
    // table's contents.
    int &n = taken[target];
    QString candidate;
    do {
        candidate = fi.absolutePath() + u'/' + fi.completeBaseName() + QStringLiteral("_%1").arg(++n) +
                    (fi.suffix().isEmpty() ? QString() : u'.' + fi.suffix());
    } while (taken.contains(candidate) || pathExists(candidate));
    taken.insert(candidate, 0);
    return candidate;
}
