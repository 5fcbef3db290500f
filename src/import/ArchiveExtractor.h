#pragma once
// Safe extraction of .zip and .rar archives into a fresh folder: entries with absolute
// paths, "..", links or devices are refused and never written; an encrypted entry is passed
// over and the plain ones after it are extracted; an entry larger than any download is not
// unpacked beyond that size, and the total extracted size is capped, so that a compression
// bomb cannot fill the disk. Whatever could not be extracted is named with its reason.

#include <QHash>
#include <QString>
#include <QStringList>
#include "core/Constants.h"

#include <cstdint>
#include <vector>

struct ExtractFailure {
    QString entry;           // the entry's name in the archive; empty: the archive itself
    QString reason;          // Italian, one line
};

struct ExtractResult {
    bool ok = true;          // false: the archive could not be (fully) extracted
    QString message;         // Italian text for the user when !ok (the first problem)
    QStringList files;       // extracted regular files, in archive order
    QStringList entries;     // the entry name of each extracted file
    QStringList refused;     // entry names refused as unsafe (also among the failures)
    std::vector<ExtractFailure> failures; // what could not be extracted, in archive order
};

class ArchiveExtractor {
public:
    static constexpr int64_t DefaultMaxTotalBytes = int64_t(2) * 1024 * 1024 * 1024; // 2 GiB
    static constexpr int DefaultMaxEntries = 100000;

    int64_t maxTotalBytes = DefaultMaxTotalBytes;
    int maxEntries = DefaultMaxEntries;
    // No download is larger: an entry is unpacked no further than this.
    int64_t maxEntryBytes = MAX_DOWNLOAD_FILE_SIZE;

    // Extracts archivePath into destDir (an existing, empty folder).
    ExtractResult extract(const QString &archivePath, const QString &destDir) const;

    // True for names ending in .zip or .rar (any letter case).
    static bool isArchiveName(const QString &path);
    // The entry name as a safe relative path ('/' separators), or empty when unsafe.
    static QString safeRelativePath(const QString &entryName);

private:
    static QString freeName(const QString &target, QHash<QString, int> &taken);
};
