#pragma once
// Safe extraction of .zip and .rar archives into a fresh folder: entries with absolute
// paths, "..", links or devices are refused and never written; an encrypted or unreadable
// archive stops with a message; the total extracted size is capped so that a compression
// bomb cannot fill the disk.

#include <QString>
#include <QStringList>
#include <cstdint>

struct ExtractResult {
    bool ok = true;          // false: the archive could not be (fully) extracted
    QString message;         // Italian text for the user when !ok
    QStringList files;       // extracted regular files, in archive order
    QStringList refused;     // entry names refused as unsafe
};

class ArchiveExtractor {
public:
    static constexpr int64_t DefaultMaxTotalBytes = int64_t(2) * 1024 * 1024 * 1024; // 2 GiB
    static constexpr int DefaultMaxEntries = 100000;

    int64_t maxTotalBytes = DefaultMaxTotalBytes;
    int maxEntries = DefaultMaxEntries;

    // Extracts archivePath into destDir (an existing, empty folder).
    ExtractResult extract(const QString &archivePath, const QString &destDir) const;

    // True for names ending in .zip or .rar (any letter case).
    static bool isArchiveName(const QString &path);
    // The entry name as a safe relative path ('/' separators), or empty when unsafe.
    static QString safeRelativePath(const QString &entryName);
};
