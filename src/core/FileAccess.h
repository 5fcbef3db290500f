#pragma once
// Files as the file system names them. A name is a string of bytes that need not be valid
// UTF-8 (a folder copied from an old Windows disk, a USB stick): such bytes are carried in a
// QString as the code points U+DC80..U+DCFF (one per byte), so that the file can be opened
// again by exactly its name. Qt's own file classes would turn them into "?" and miss the file.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <ctime>
#include <functional>

class QFile;

// The bytes of a name and back; valid UTF-8 maps to itself.
QString fileNameFromBytes(const QByteArray &bytes);
QByteArray fileNameToBytes(const QString &name);
// A character that carries a byte of a name that was not UTF-8.
bool isEscapedFileNameByte(char16_t u);
// Whether Qt's own file classes reach the file by this name (they cannot carry such bytes).
bool qtCanOpenByName(const QString &name);

// A name as text that can be stored and shown: bytes that were not UTF-8 become "\xHH".
QString storableFileName(const QString &name);
// One line for a terminal or a log: storableFileName, and control characters (a newline in
// a file name) escaped too, so that a line per file stays one line.
QString printableLine(const QString &text);

// The operating system's reason for the last failed call (errno), in its own words.
QString systemError(int errnum);

// Opens path for reading only when it is a regular file: a device (/dev/zero), a FIFO or a
// socket is refused before anything is read (a FIFO without a writer would block for ever).
// why receives the reason on failure.
bool openRegularFile(QFile &file, const QString &path, QString &why);

// By the name's own bytes (Qt's classes would miss a name that is not UTF-8): whether
// something exists there, whether it is a folder or a regular file (links followed), and
// removing a file.
bool pathExists(const QString &path);
bool isFolder(const QString &path);
bool isRegularFile(const QString &path);
bool removeFile(const QString &path);

// Files read whole, and the most of each that is read: a larger one is refused unread.
constexpr qint64 MaxTemplateBytes = 4 * 1024 * 1024;
constexpr qint64 MaxPictureBytes = 16 * 1024 * 1024;
constexpr qint64 MaxPasswordFileBytes = 4 * 1024;

// Reads the whole of a regular file of at most maxBytes (a template, a picture, a password
// file): a device, a FIFO, a folder or a larger file is refused with its reason before more
// than maxBytes are read, so that nothing hangs or fills the memory.
bool readRegularFile(const QString &path, qint64 maxBytes, QByteArray &data, QString &why);
// "4 MB", "4 KB": a size limit as the messages give it.
QString sizeLimitText(qint64 bytes);

// Last modification time of a file, 0 when it cannot be read.
std::time_t fileModifiedTime(const QString &path);

// Every regular file under folder whose name ends in suffix (any letter case), depth first in
// name order, files before sub-folders; links are not followed. Folders that cannot be read
// are listed in unreadable with their reason ("path: reason").
void listFilesRecursively(const QString &folder, const QString &suffix, QStringList &files, QStringList *unreadable);

// Creates folder and its missing parents, each new one for the owner only (0700).
bool makePrivatePath(const QString &folder, QString &why);

// Copies source to a new file target (never replacing one), readable by the owner only
// (0600), flushed to the disk before it answers. A partial copy is removed.
bool copyFilePrivately(const QString &source, const QString &target, QString &why);

// Puts the finished file source in place as target, by target's own bytes (for a name Qt's
// writers cannot carry: they write source, this gives it its name). Copied beside target and
// renamed over it, so that target is either whole or as it was; source is removed.
bool installFileAs(const QString &source, const QString &target, QString &why);

// Writes target through a temporary file in its folder: fill writes the temporary file (its
// path is the argument), which is then flushed to the disk and renamed over target, and the
// folder synced. A file already there keeps its permissions. On any failure (or a stop by
// signal before the rename) the temporary file goes, target is as it was, and why gets the
// reason in the system's words.
using FileFiller = std::function<bool(const QString &tempPath, QString &why)>;
bool replaceFile(const QString &target, const FileFiller &fill, QString &why);
// The same for bytes already in memory.
bool replaceFileWith(const QString &target, const QByteArray &bytes, QString &why);
