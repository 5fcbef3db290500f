#pragma once
// Copies in the archive folder whose unit of work has not ended yet. Each is written down in
// a list of this process in BACKUPDIR before the file is made, and the list is removed once
// the unit of work has been committed or rolled back. A program that died in between (kill,
// power cut) leaves its list behind: at the next start every copy it names that no download
// record names is removed, so that no copy stays without its record.

#include <QString>
#include <QStringList>

namespace PendingCopies {
// Writes path down (flushed to the disk) before the copy is made.
bool add(const QString &backupDir, const QString &path, QString &why);
// The unit of work ended, committed or rolled back: nothing of it is pending any more.
void clear();
// Lists left by processes of this machine that are no longer running.
QStringList orphanedLists(const QString &backupDir);
// The copies a list names.
QStringList pathsIn(const QString &list);
}

// Settles what dead processes left pending in the archive folder of the open archive (the
// data module's settings): copies without a download record are removed. Answers how many.
int recoverPendingCopies();
