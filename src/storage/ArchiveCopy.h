#pragma once
// Copies of imported files in the archive folder (setting BACKUPDIR). Folder names built from
// file content (holder names, card numbers, registrations) are sanitised so that they can never
// leave BACKUPDIR; an existing different file is never overwritten; copies made for a unit of
// work that is rolled back are removed again.

#include <QString>
#include <QStringList>

// One path component made safe: separators, control characters and characters that are not
// allowed in file names on common systems become "_"; "." and ".." and empty names become "_".
QString sanitizePathComponent(const QString &name);

// Date and time from a download file name of the form C_yyyymmdd_hhmm...DDD (driver cards);
// false when the name carries no valid date (hour 0-23 and minute 0-59 are required).
struct NameDate {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
};
bool downloadDateFromFileName(const QString &fileName, const QString &prefix, NameDate &out);

struct ArchiveCopyResult {
    bool ok = false;
    QString path;      // where the file's content now lies in the archive
    bool created = false; // a new file was written (false: identical content was already there)
    QString error;
};

// The copies made during one unit of work.
class ArchiveCopies {
public:
    ~ArchiveCopies() = default;

    // The folder backupDir/parts..., every part sanitised; empty when it would leave backupDir.
    static QString folderFor(const QString &backupDir, const QStringList &parts);
    // The path the file would get (the name alone, sanitised), before numbering.
    static QString targetFor(const QString &folder, const QString &fileName);

    // Copies source into folder (created with its parents, for the owner only) under fileName,
    // readable by the owner only. The same content already there: nothing copied. Another file
    // of that name: a numbered name "name_N.ext" (N up to 9), then "name_DIGEST.ext".
    ArchiveCopyResult copy(const QString &source, const QString &backupDir, const QString &folder, const QString &fileName);

    // Removes every file this unit of work created (the unit was rolled back).
    void rollback();
    // Keeps the files (the unit was committed).
    void commit() { m_created.clear(); }

    static constexpr int NumberedNames = 9;

private:
    static QString candidateName(const QString &target, const QString &source, int i);
    QStringList m_created;
};
