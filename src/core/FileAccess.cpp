/*
 * Reads, lists, copies and replaces files through POSIX calls, so that a name reaches the system
 * as its exact bytes. Paths come in as QString, pass through fileNameToBytes just before a system
 * call, and names found on disk return through fileNameFromBytes; the two must stay exact inverses
 * for such names. Reading goes through openRegularFile, which checks the type before and after
 * opening. Writing never touches the target directly: a new file beside it is filled, flushed and
 * only then renamed over it, and that order is what keeps the target whole. Failures come back as
 * false with a reason in why.
 */
#include "core/FileAccess.h"

#include "core/FaultPoint.h"
#include "core/Interrupt.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
// Byte 0xE9 becomes 0xDC00 + 0xE9 = U+DCE9. A lone low surrogate cannot come from valid UTF-8, so
// decoding never yields one for a real character.
constexpr char16_t EscapeBase = 0xDC00; // U+DC80..U+DCFF carry the bytes 0x80..0xFF

// Length of the valid UTF-8 sequence at p (0 when it is not one), its code point in cp.
int utf8Sequence(const unsigned char *p, size_t left, char32_t &cp)
{
    const unsigned char b = p[0];
    int n = 0;
    char32_t min = 0;
    // 0xC0 and 0xC1 could only begin overlong forms of ASCII, and 0xF5 and above would pass
    // U+10FFFF, so they are not accepted as first bytes.
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2, cp = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3, cp = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4, cp = b & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the name is invalid; this test must come before the loop
    // reads p[i].
    if (size_t(n) > left)
        return 0;
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // min rejects overlong forms: E0 80 80 decodes to 0, below 0x800. Surrogates must be refused
    // too: ED B2 80 would decode to U+DC80, the very character that stands for byte 0x80, and the
    // way back would give one byte instead of three.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

QString hexEscape(int value)
{
    // Padding keeps two digits for small values: 10 gives "\x0A", not "\xA".
    return QStringLiteral("\\x") + QString::number(value, 16).toUpper().rightJustified(2, u'0');
}

// Owns one descriptor; -1 means it owns nothing. Setting fd to -1 hands the descriptor over, and
// copying the struct would close it twice.
struct FdCloser {
    int fd = -1;
    ~FdCloser()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Flushes a file, or a folder's entries, to the disk; the error number, 0 on success.
int syncPath(const QByteArray &native, int flags)
{
    FdCloser fd{::open(native.constData(), flags | O_CLOEXEC)};
    if (fd.fd < 0)
        return errno;
    if (::fsync(fd.fd) != 0)
        return errno;
    // Closed by hand because the destructor would lose an error that close reports. The member is
    // cleared first, so that the descriptor is not closed again.
    const int f = fd.fd;
    fd.fd = -1;
    return ::close(f) == 0 ? 0 : errno;
}

// A new empty file beside target, named after it and hidden; empty on failure (errno set).
QByteArray createTempBeside(const QByteArray &target)
{
    // The temporary file must share the target's folder, since rename cannot cross file systems.
    // "dir/a.pdf" gives "dir/.a.pdf.<random>.tmp"; a name without a slash stays in the current
    // folder.
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray() : target.left(slash + 1);
    // The name is kept short: a long target name must not make the temporary one too long.
    const QByteArray base = (slash < 0 ? target : target.mid(slash + 1)).left(64);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = folder + '.' + base + '.' +
                                QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
        // O_EXCL guarantees that no existing file is taken over. 0666, reduced by the umask, gives
        // a target that did not exist before the permissions of an ordinary new file.
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        // Only a name collision is worth another random number; any other error would come back
        // each time.
        if (errno != EEXIST)
            return QByteArray();
    }
    return QByteArray();
}

bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        // write may take fewer bytes than asked, so the loop advances by what was really written.
        // A signal that interrupts it before any byte is not a failure.
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

void listInto(const QByteArray &dirBytes, const QString &suffix, QStringList &files, QStringList *unreadable)
{
    DIR *d = ::opendir(dirBytes.constData());
    if (!d) {
        if (unreadable)
            *unreadable << fileNameFromBytes(dirBytes) + QStringLiteral(": ") + systemError(errno);
        return;
    }
    // Each pair holds the decoded name, for sorting and the suffix test, and the raw path for
    // further system calls. Collecting everything first lets the folder be closed before
    // recursing, so deep trees do not pile up open descriptors.
    std::vector<std::pair<QString, QByteArray>> plain, folders;
    errno = 0;
    while (dirent *e = ::readdir(d)) {
        const char *n = e->d_name;
        if (!std::strcmp(n, ".") || !std::strcmp(n, ".."))
            continue;
        const QByteArray full = dirBytes + '/' + QByteArray(n);
        struct stat st {};
        if (::lstat(full.constData(), &st) != 0)
            continue;
        // A link could lead out of the tree or round in a loop.
        if (S_ISDIR(st.st_mode))
            folders.emplace_back(fileNameFromBytes(QByteArray(n)), full);
        else if (!S_ISLNK(st.st_mode))
            plain.emplace_back(fileNameFromBytes(QByteArray(n)), full);
    }
    const int readError = errno;
    ::closedir(d);
    if (readError != 0 && unreadable)
        *unreadable << fileNameFromBytes(dirBytes) + QStringLiteral(": ") + systemError(readError);
    // Compares UTF-16 code units, not the user's language order: "B" comes before "a". The result
    // is therefore the same under any locale.
    const auto byName = [](const auto &a, const auto &b) { return a.first < b.first; };
    std::sort(plain.begin(), plain.end(), byName);
    std::sort(folders.begin(), folders.end(), byName);
    for (const auto &[name, full] : plain)
        if (name.endsWith(suffix, Qt::CaseInsensitive))
            files << fileNameFromBytes(full);
    for (const auto &entry : folders)
        listInto(entry.second, suffix, files, unreadable);
}
} // namespace

bool isEscapedFileNameByte(char16_t u) { return u >= EscapeBase + 0x80 && u <= EscapeBase + 0xFF; }

// Compares the bytes Qt would use with the exact ones; a name carrying an escaped byte differs,
// because Qt cannot encode a lone surrogate.
bool qtCanOpenByName(const QString &name) { return QFile::encodeName(name) == fileNameToBytes(name); }

QString fileNameFromBytes(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const size_t size = size_t(bytes.size());
    for (size_t i = 0; i < size;) {
        if (p[i] < 0x80) {
            out += QChar(char16_t(p[i++]));
            continue;
        }
        char32_t cp = 0;
        const int n = utf8Sequence(p + i, size - i, cp);
        // Consumes just one byte, so decoding picks up again at the next: E9 41 becomes U+DCE9
        // followed by "A".
        if (n == 0) {
            out += QChar(char16_t(EscapeBase + p[i++]));
            continue;
        }
        out += QString::fromUcs4(&cp, 1);
        i += size_t(n);
    }
    return out;
}

QByteArray fileNameToBytes(const QString &name)
{
    QByteArray out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t u = name.at(i).unicode();
        if (isEscapedFileNameByte(u)) {
            out += char(u - EscapeBase);
            continue;
        }
        qsizetype n = 1;
        // A surrogate pair must be encoded as a whole, and its low half skipped: U+1F480 is D83D
        // DC80, and DC80 met alone would be taken for the escaped byte 0x80.
        if (QChar::isHighSurrogate(u) && i + 1 < name.size() && QChar::isLowSurrogate(name.at(i + 1).unicode()))
            n = 2;
        out += name.mid(i, n).toUtf8();
        i += n - 1;
    }
    return out;
}

QString storableFileName(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        if (isEscapedFileNameByte(c.unicode()))
            out += hexEscape(c.unicode() - EscapeBase);
        else
            out += c;
    }
    return out;
}

QString printableLine(const QString &text)
{
    QString out;
    const QString storable = storableFileName(text);
    out.reserve(storable.size());
    for (QChar c : storable) {
        // 0x80 to 0x9F are control characters as well, which some terminals act on. A backslash
        // already in the text is left alone, so the result is for reading and cannot be turned
        // back into a name.
        const char16_t u = c.unicode();
        if (u == u'\n')
            out += QStringLiteral("\\n");
        else if (u == u'\r')
            out += QStringLiteral("\\r");
        else if (u == u'\t')
            out += QStringLiteral("\\t");
        else if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0))
            out += hexEscape(u);
        else
            out += c;
    }
    return out;
}

QString systemError(int errnum) { return QString::fromLocal8Bit(std::strerror(errnum)); }

bool openRegularFile(QFile &file, const QString &path, QString &why)
{
    const QByteArray native = fileNameToBytes(path);
    struct stat st {};
    // Checked by name first, because merely opening a device or FIFO can block or have side
    // effects.
    if (::stat(native.constData(), &st) != 0) {
        why = systemError(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        why = QStringLiteral("non è un file regolare");
        return false;
    }
    // Non-blocking, in case a FIFO took the file's place since the test above.
    FdCloser fd{::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (fd.fd < 0) {
        why = systemError(errno);
        return false;
    }
    // The name may lead to another file by now; only this test on the open descriptor describes
    // what will be read.
    if (::fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = QStringLiteral("non è un file regolare");
        return false;
    }
    ::fcntl(fd.fd, F_SETFL, ::fcntl(fd.fd, F_GETFL) & ~O_NONBLOCK);
    // If this fails, FdCloser still owns the descriptor and closes it; ownership passes to the
    // QFile only after success.
    if (!file.open(fd.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        why = file.errorString();
        return false;
    }
    fd.fd = -1; // the QFile owns it now
    return true;
}

// access follows links, so a link whose target is gone counts as absent.
bool pathExists(const QString &path) { return ::access(fileNameToBytes(path).constData(), F_OK) == 0; }

bool isFolder(const QString &path)
{
    struct stat st {};
    return ::stat(fileNameToBytes(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegularFile(const QString &path)
{
    struct stat st {};
    return ::stat(fileNameToBytes(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// unlink removes a link itself, not the file it points to.
bool removeFile(const QString &path) { return ::unlink(fileNameToBytes(path).constData()) == 0; }

bool readRegularFile(const QString &path, qint64 maxBytes, QByteArray &data, QString &why)
{
    data.clear();
    QFile f;
    if (!openRegularFile(f, path, why))
        return false;
    const auto tooLarge = [&] {
        data.clear();
        why = QStringLiteral("il file supera %1").arg(sizeLimitText(maxBytes));
        return false;
    };
    if (f.size() > maxBytes)
        return tooLarge();
    // Read to the end, whatever the size said (a file that grows, a /proc file of size 0);
    // one byte more than allowed is enough to refuse it.
    data.reserve(f.size());
    // With maxBytes 4096, a file of exactly 4096 bytes gets one more read of 1 byte, which comes
    // back empty, and is accepted. A longer one reaches 4097, ends the loop and is refused below.
    while (data.size() <= maxBytes) {
        const QByteArray chunk = f.read(std::min<qint64>(64 * 1024, maxBytes + 1 - data.size()));
        // Must come before the empty test: read returns an empty array both on error and at the
        // end, and an error would pass for a complete file.
        if (f.error() != QFileDevice::NoError) {
            why = f.errorString();
            data.clear();
            return false;
        }
        if (chunk.isEmpty())
            break;
        data += chunk;
    }
    if (data.size() > maxBytes)
        return tooLarge();
    return true;
}

QString sizeLimitText(qint64 bytes)
{
    // Uses a larger unit only when it divides exactly, so the text never rounds: 1572864 gives
    // "1536 KB", and 1500 gives "1500 byte".
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return QStringLiteral("%1 MB").arg(bytes / (1024 * 1024));
    if (bytes >= 1024 && bytes % 1024 == 0)
        return QStringLiteral("%1 KB").arg(bytes / 1024);
    return QStringLiteral("%1 byte").arg(bytes);
}

std::time_t fileModifiedTime(const QString &path)
{
    struct stat st {};
    if (::stat(fileNameToBytes(path).constData(), &st) != 0)
        return 0;
    return st.st_mtime;
}

void listFilesRecursively(const QString &folder, const QString &suffix, QStringList &files, QStringList *unreadable)
{
    QByteArray root = fileNameToBytes(folder);
    // "/data//" becomes "/data", so joined paths get a single slash. The root "/" is kept, since
    // an empty path cannot be opened.
    while (root.size() > 1 && root.endsWith('/'))
        root.chop(1);
    listInto(root, suffix, files, unreadable);
}

bool makePrivatePath(const QString &folder, QString &why)
{
    const QByteArray native = fileNameToBytes(folder);
    // Stops at each slash and at the end: "/a/b" creates "/a", then "/a/b". Starting at 1 skips
    // the leading slash.
    for (qsizetype i = 1; i <= native.size(); ++i) {
        if (i < native.size() && native.at(i) != '/')
            continue;
        const QByteArray part = native.left(i);
        // An existing part is expected and keeps its permissions.
        if (::mkdir(part.constData(), 0700) != 0 && errno != EEXIST) {
            why = QStringLiteral("%1: %2").arg(storableFileName(fileNameFromBytes(part)), systemError(errno));
            return false;
        }
    }
    // EEXIST is also what mkdir reports when a plain file has the name, so the end result needs
    // its own check.
    struct stat st {};
    if (::stat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        why = QStringLiteral("%1: non è una cartella").arg(storableFileName(folder));
        return false;
    }
    return true;
}

bool copyFilePrivately(const QString &source, const QString &target, QString &why)
{
    QFile in;
    if (!openRegularFile(in, source, why))
        return false;
    const QByteArray targetBytes = fileNameToBytes(target);
    // An existing target makes this fail and stays untouched. The cleanup below is defined only
    // after this point, so it removes nothing but a file created here.
    FdCloser out{::open(targetBytes.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)};
    if (out.fd < 0) {
        why = systemError(errno);
        return false;
    }
    const auto fail = [&](int err) {
        why = systemError(err);
        ::close(out.fd);
        out.fd = -1;
        ::unlink(targetBytes.constData());
        return false;
    };
    char buf[64 * 1024];
    for (;;) {
        const qint64 n = in.read(buf, sizeof buf);
        if (n < 0) {
            const QString readWhy = in.errorString();
            // Called for its cleanup only; the reason it sets is replaced by the more exact one
            // from Qt, saved beforehand.
            fail(EIO);
            why = readWhy;
            return false;
        }
        if (n == 0)
            break;
        if (!writeAll(out.fd, buf, size_t(n)))
            return fail(errno);
    }
    // The archive record is committed only after this answers: the copy must be whole by then.
    if (::fsync(out.fd) != 0)
        return fail(errno);
    const int fd = out.fd;
    out.fd = -1;
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(targetBytes.constData());
        why = systemError(err);
        return false;
    }
    return true;
}

bool installFileAs(const QString &source, const QString &target, QString &why)
{
    // The process id keeps two running programs from sharing a part file.
    const QString part = target + QStringLiteral(".part-%1").arg(::getpid());
    // A leftover from an earlier process with the same id would make the exclusive creation fail.
    removeFile(part);
    if (!copyFilePrivately(source, part, why))
        return false;
    // Replaces the target in one step. It ends up with the copy's 0600 permissions, whatever it
    // had before, unlike with replaceFile.
    if (::rename(fileNameToBytes(part).constData(), fileNameToBytes(target).constData()) != 0) {
        why = systemError(errno);
        removeFile(part);
        return false;
    }
    // The result is ignored: the target is already in place, and at worst an extra file remains.
    removeFile(source);
    return true;
}
bool replaceFile(const QString &target, const FileFiller &fill, QString &why)
{
    why.clear();
    const QByteArray native = fileNameToBytes(target);
    struct stat old {};
    const bool existed = ::stat(native.constData(), &old) == 0;
    if (existed && !S_ISREG(old.st_mode)) {
        why = QStringLiteral("%1: non è un file regolare").arg(storableFileName(target));
        return false;
    }
    const QByteArray temp = createTempBeside(native);
    if (temp.isEmpty()) {
        why = systemError(errno);
        return false;
    }
    const auto fail = [&](const QString &reason) {
        ::unlink(temp.constData());
        why = reason;
        return false;
    };
    QString fillWhy;
    // The file already exists, empty. fill must have written out its own buffers before returning,
    // since the sync reopens the file by name and flushes only what the system has received.
    if (!fill(fileNameFromBytes(temp), fillWhy))
        return fail(fillWhy.isEmpty() ? QStringLiteral("scrittura non riuscita") : fillWhy);
    // A full disk may show only now, when the file's blocks are really allocated.
    int err = faultError("output-sync");
    // A simulated error skips the real sync and leaves by the same exit.
    if (err == 0)
        err = syncPath(temp, O_WRONLY);
    if (err != 0)
        return fail(systemError(err));
    // After the sync, which opens the file for writing: the old one may have been read-only.
    if (existed && ::chmod(temp.constData(), old.st_mode & 07777) != 0)
        return fail(systemError(errno));
    // The last place where stopping still leaves the old target; after the rename the work is
    // done.
    if (interruptRequested())
        return fail(QStringLiteral("interrotto"));
    // Dying here leaves the target as it was, with the temporary file still beside it, because no
    // cleanup runs after SIGKILL.
    faultPoint("output-before-rename");
    if (::rename(temp.constData(), native.constData()) != 0)
        return fail(systemError(errno));
    // The new name must survive a power cut too. Some file systems cannot sync a folder: the
    // file itself is whole by now, so that is not a failure.
    const qsizetype slash = native.lastIndexOf('/');
    // "out.pdf" syncs ".", "/out.pdf" syncs "/", and "/a/out.pdf" syncs "/a".
    syncPath(slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : native.left(slash), O_RDONLY | O_DIRECTORY);
    return true;
}

bool replaceFileWith(const QString &target, const QByteArray &bytes, QString &why)
{
    return replaceFile(
        target,
        [&](const QString &temp, QString &writeWhy) {
            // Without O_CREAT, a temporary file that has vanished is an error rather than made
            // anew. No sync is needed here, as replaceFile does it after the filler returns.
            FdCloser out{::open(fileNameToBytes(temp).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC)};
            if (out.fd < 0 || !writeAll(out.fd, bytes.constData(), size_t(bytes.size()))) {
                writeWhy = systemError(errno);
                return false;
            }
            return true;
        },
        why);
}
