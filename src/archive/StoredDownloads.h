#pragma once
// The marks of stored files in DOWNLOAD_STORED: one per content hash, file name and signature
// setting under which the file counts as imported (a file stored whole counts under both, one
// stored with a failed signature check only under the setting it was stored with). The unique
// key on them is what lets only one of several seats store the same file.

#include <QString>

class Database;

namespace StoredDownloads {

// The file-name part of a path, whichever separator the workstation that wrote it used.
QString namePart(const QString &path);
// DOWNLOAD_STORED.NAME_KEY of a file name: its SHA-1 in hexadecimal, a short key whatever the
// length of the name.
QString nameKey(const QString &name);

// An archive of an older version has a download log but no marks yet: they are made from the
// log's stored records, once per key, the oldest record first (a log that already lists a
// file twice keeps both records). Does nothing once any mark exists or when nothing was
// stored. Returns the number of marks written; commits them.
int fillFromLog(Database &db);

} // namespace StoredDownloads
