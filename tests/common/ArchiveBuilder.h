/*
 * Writes a whole zip in one call. Format and, when a passphrase is given, encryption are set on
 * the writer before the file is opened; then the members go in, in vector order. Names are passed
 * to libarchive as given, so a test can ask for an absolute path or one with parent folders. The
 * writer is freed on each return path.
 */
#pragma once
// Builds .zip archives for the tests, including hostile ones (unsafe paths, links,
// encryption), with libarchive's writer.

#include <QByteArray>
#include <QString>
#include <archive.h>
#include <archive_entry.h>
#include <vector>

struct ArchiveMember {
    QString name;
    QByteArray data;
    bool symlink = false; // data is the link target
};

// Returns an empty string on success, else libarchive's message.
inline QString writeZip(const QString &path, const std::vector<ArchiveMember> &members, const char *passphrase = nullptr)
{
    archive *a = archive_write_new();
    archive_write_set_format_zip(a);
    if (passphrase) {
        if (archive_write_set_options(a, "zip:encryption=zipcrypt") != ARCHIVE_OK ||
            archive_write_set_passphrase(a, passphrase) != ARCHIVE_OK) {
            // The message belongs to the writer, so it is copied before the free.
            QString e = QString::fromLocal8Bit(archive_error_string(a));
            archive_write_free(a);
            // An empty string means success to the caller, so a missing message is replaced by a
            // fixed one.
            return e.isEmpty() ? QStringLiteral("no encryption support") : e;
        }
    }
    if (archive_write_open_filename(a, path.toLocal8Bit().constData()) != ARCHIVE_OK) {
        QString e = QString::fromLocal8Bit(archive_error_string(a));
        archive_write_free(a);
        return e;
    }
    for (const ArchiveMember &m : members) {
        archive_entry *e = archive_entry_new();
        const QByteArray name = m.name.toUtf8();
        archive_entry_set_pathname(e, name.constData());
        if (m.symlink) {
            archive_entry_set_filetype(e, AE_IFLNK);
            archive_entry_set_symlink(e, m.data.constData());
            archive_entry_set_perm(e, 0777);
            // A link's target lives in its header, so the size is 0 and the data write below is
            // skipped.
            archive_entry_set_size(e, 0);
        } else {
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_perm(e, 0644);
            archive_entry_set_size(e, m.data.size());
        }
        archive_write_header(a, e);
        if (!m.symlink && !m.data.isEmpty())
            archive_write_data(a, m.data.constData(), size_t(m.data.size()));
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
    return {};
}
