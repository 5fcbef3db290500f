/*
 * Keeps an on-disk list of archive copies whose unit of work is still open, so a later start can
 * remove what a dead process left. Paths are appended to one file per host and process, which is
 * deleted when the unit ends. Recovery reads the lists of dead processes on this host, checks each
 * path against DOWNLOAD_INFO and unlinks those without a row, then the list itself.
 */
#include "storage/PendingCopies.h"

#include "archive/Tdm.h"
#include "core/FileAccess.h"
#include "storage/DownloadCommon.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
const QString ListPrefix = QStringLiteral(".copie-in-corso-");

// Lists are per machine: a shared archive folder may hold those of other seats, whose
// processes cannot be seen from here.
QString hostTag()
{
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    QString h = QString::fromLocal8Bit(name);
    // Replacing '-' and wildcard characters too keeps the prefix exact: host "pc-1" becomes
    // "pc_1", so the pattern for host "pc" cannot match its lists.
    for (QChar &c : h)
        if (!c.isLetterOrNumber() && c != u'.')
            c = u'_';
    return h.isEmpty() ? QStringLiteral("host") : h;
}

QString currentList; // the list this process is writing to, empty when none

// Signal 0 only tests for existence. EPERM means the process runs under another user, so only
// ESRCH counts as dead; a pid of 0 or below would address process groups.
bool processAlive(qint64 pid) { return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno != ESRCH); }
} // namespace

namespace PendingCopies {

bool add(const QString &backupDir, const QString &path, QString &why)
{
    const QString list = QDir(backupDir).absoluteFilePath(ListPrefix + hostTag() + u'-' + QString::number(::getpid()));
    if (!makePrivatePath(QDir(backupDir).absolutePath(), why))
        return false;
    const QByteArray native = fileNameToBytes(list);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        why = QStringLiteral("%1: %2").arg(list, systemError(errno));
        return false;
    }
    const QByteArray line = fileNameToBytes(path) + '\n';
    const bool ok = ::write(fd, line.constData(), size_t(line.size())) == line.size() && ::fsync(fd) == 0;
    // Saved before close(), which may overwrite errno.
    const int err = errno;
    ::close(fd);
    if (!ok) {
        why = QStringLiteral("%1: %2").arg(list, systemError(err));
        return false;
    }
    currentList = list;
    return true;
}

void clear()
{
    if (currentList.isEmpty())
        return;
    ::unlink(fileNameToBytes(currentList).constData());
    currentList.clear();
}

QStringList orphanedLists(const QString &backupDir)
{
    QStringList lists;
    const QString mine = ListPrefix + hostTag() + u'-';
    // Hidden is needed because the list names begin with a dot.
    const QStringList names = QDir(backupDir).entryList({mine + u'*'}, QDir::Files | QDir::Hidden);
    for (const QString &n : names) {
        bool ok = false;
        // What follows the prefix must be a number: "4711" is a pid, "4711.bak" is skipped.
        const qint64 pid = n.mid(mine.size()).toLongLong(&ok);
        if (ok && pid != ::getpid() && !processAlive(pid))
            lists << QDir(backupDir).absoluteFilePath(n);
    }
    return lists;
}

QStringList pathsIn(const QString &list)
{
    QFile f;
    QString why;
    QStringList paths;
    if (!openRegularFile(f, list, why))
        return paths;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (!line.isEmpty())
            paths << fileNameFromBytes(line);
    return paths;
}

} // namespace PendingCopies

namespace {
bool namedByARecord(const QString &copy)
{
    auto q = dm->cachedQuery(QStringLiteral("SELECT COUNT(*) FROM DOWNLOAD_INFO WHERE FNAME_DST = :FNAME_DST"));
    // Must be shortened as the record was, or a long path would find no row and its committed copy
    // would be deleted.
    q->setText(QStringLiteral("FNAME_DST"), storedFileName(copy));
    q->execute();
    return q->next() && q->asInt64(0) > 0;
}
} // namespace

int recoverPendingCopies()
{
    if (!archiveOpen() || ActiveUser.BackupDir.trimmed().isEmpty())
        return 0;
    int removed = 0;
    try {
        for (const QString &list : PendingCopies::orphanedLists(ActiveUser.BackupDir)) {
            for (const QString &copy : PendingCopies::pathsIn(list)) {
                // A DbError here leaves both loops before this copy or its list is unlinked.
                if (namedByARecord(copy))
                    continue; // its unit of work was committed
                if (::unlink(fileNameToBytes(copy).constData()) == 0)
                    ++removed;
            }
            ::unlink(fileNameToBytes(list).constData());
        }
        dm->Transaction1().commitRetaining();
    } catch (const DbError &) {
        // The archive could not be asked: everything stays listed for the next start.
    }
    return removed;
}
