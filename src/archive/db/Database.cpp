#include "archive/db/Database.h"

#include "archive/db/DbError.h"
#include "archive/db/FbApi.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

using namespace Firebird;

IMaster *fbMaster()
{
    static IMaster *master = [] {
        ensureFirebirdLockFolder(); // before the engine reads its environment
        return fb_get_master_interface();
    }();
    return master;
}

void fbCheck(CheckStatusWrapper &st, const char *what)
{
    if (st.getState() & IStatus::STATE_ERRORS)
        throw DbError::fromStatus(&st, what ? QString::fromUtf8(what) : QString());
}

QString ensureFirebirdLockFolder()
{
    static std::once_flag once;
    static QString folder;
    std::call_once(once, [] {
        folder = qEnvironmentVariable("FIREBIRD_LOCK");
        if (!folder.isEmpty())
            return;
        // A folder of our own in the temporary area; one that exists but is not ours (or is a
        // link) is not used, the engine then keeps its default.
        const QString dir = QDir::tempPath() + QStringLiteral("/cronarca-fblock-%1").arg(getuid());
        const QByteArray native = QFile::encodeName(dir);
        mkdir(native.constData(), 0700);
        struct stat sb {};
        if (lstat(native.constData(), &sb) != 0 || !S_ISDIR(sb.st_mode) || sb.st_uid != getuid())
            return;
        qputenv("FIREBIRD_LOCK", native);
        folder = dir;
    });
    return folder;
}

// The lock file next to an embedded archive. One per process and archive: further attachments
// of the same process share it (tests open a second connection on purpose).
class ArchiveLock {
public:
    // Keyed by the archive's real path, so that a second program reaching it through a link
    // meets the same lock file.
    explicit ArchiveLock(const QString &archive) : m_key(realPath(archive))
    {
        std::lock_guard<std::mutex> g(mutex());
        Entry &e = table()[m_key];
        if (e.count == 0) {
            auto f = std::make_unique<QLockFile>(m_key + QStringLiteral(".lock"));
            f->setStaleLockTime(0); // only a dead owner makes it stale
            if (!f->tryLock(0)) {
                table().erase(m_key);
                if (f->error() == QLockFile::LockFailedError)
                    throw DbError(QStringLiteral("L'archivio %1 è già aperto da un altro programma.").arg(m_key));
                throw DbError(QStringLiteral("Impossibile creare il file di blocco accanto all'archivio %1.").arg(m_key));
            }
            e.file = std::move(f);
        }
        ++e.count;
    }
    ~ArchiveLock()
    {
        std::lock_guard<std::mutex> g(mutex());
        auto it = table().find(m_key);
        if (it != table().end() && --it->second.count == 0)
            table().erase(it); // QLockFile removes the file
    }

private:
    static QString realPath(const QString &archive)
    {
        const QFileInfo fi(archive);
        const QString canonical = fi.canonicalFilePath();
        return canonical.isEmpty() ? fi.absoluteFilePath() : canonical;
    }
    struct Entry {
        std::unique_ptr<QLockFile> file;
        int count = 0;
    };
    static std::mutex &mutex()
    {
        static std::mutex m;
        return m;
    }
    static std::map<QString, Entry> &table()
    {
        static std::map<QString, Entry> t;
        return t;
    }
    QString m_key;
};

Database::Database() = default;

Database::~Database()
{
    try {
        close();
    } catch (...) {
    }
}

bool Database::isServerName(const QString &name)
{
    const int colon = name.indexOf(u':');
    if (colon <= 1) // no host, or a drive letter
        return false;
    const QString host = name.left(colon);
    return !host.startsWith(u'/') && !host.startsWith(u'.') && !host.contains(u'\\');
}

QString Database::embeddedUser() { return QStringLiteral("SYSDBA"); }

bool Database::isOpen() const { return m_att != nullptr; }

void Database::open(const QString &name, const QString &user, const QString &password)
{
    attach(name, user, password, false);
}

void Database::create(const QString &name, const QString &user, const QString &password)
{
    attach(name, user, password, true, 0);
}

void Database::setForcedWrites(bool on, const QString &user, const QString &password)
{
    const QString name = m_name;
    close();
    attach(name, user, password, false, on ? 1 : 0);
}

void Database::attach(const QString &name, const QString &user, const QString &password, bool create, int forcedWrites)
{
    close();
    const bool server = isServerName(name);
    std::unique_ptr<ArchiveLock> lock;
    QString target = name;
    if (!server) {
        target = QFileInfo(name).absoluteFilePath();
        if (create && QFileInfo::exists(target))
            throw DbError(QStringLiteral("L'archivio %1 esiste già.").arg(target));
        if (!create && !QFileInfo::exists(target))
            throw DbError(QStringLiteral("L'archivio %1 non esiste.").arg(target));
        lock = std::make_unique<ArchiveLock>(target);
    }

    FbStatus st;
    IUtil *util = fbMaster()->getUtilInterface();
    FbRef<IXpbBuilder> dpb(util->getXpbBuilder(st.w(), IXpbBuilder::DPB, nullptr, 0));
    st.check("DPB");
    const QByteArray u = (user.isEmpty() && !server ? embeddedUser() : user).toUtf8();
    if (!u.isEmpty())
        dpb->insertString(st.w(), isc_dpb_user_name, u.constData());
    if (server && !password.isEmpty())
        dpb->insertString(st.w(), isc_dpb_password, password.toUtf8().constData());
    dpb->insertString(st.w(), isc_dpb_lc_ctype, "UTF8");
    // Embedded needs no server process; a server name goes only to the network client.
    dpb->insertString(st.w(), isc_dpb_config, server ? "Providers=Remote" : "Providers=Engine12");
    if (forcedWrites >= 0)
        dpb->insertInt(st.w(), isc_dpb_force_write, forcedWrites);
    if (create) {
        dpb->insertInt(st.w(), isc_dpb_page_size, 16384);
        dpb->insertInt(st.w(), isc_dpb_sql_dialect, 3);
        dpb->insertString(st.w(), isc_dpb_set_db_charset, "UTF8");
    }
    st.check("DPB");

    FbRef<IProvider> prov(fbMaster()->getDispatcher());
    const QByteArray path = target.toUtf8();
    const unsigned len = dpb->getBufferLength(st.w());
    const unsigned char *buf = dpb->getBuffer(st.w());
    IAttachment *att = create ? prov->createDatabase(st.w(), path.constData(), len, buf)
                              : prov->attachDatabase(st.w(), path.constData(), len, buf);
    if (st.w()->getState() & IStatus::STATE_ERRORS) {
        if (att)
            att->release();
        throw DbError::fromStatus(st.w(), target);
    }
    m_att = att;
    m_lock = std::move(lock);
    m_name = target;
    m_embedded = !server;
    // Only a server archive has other seats worth waiting for.
    m_transaction = std::make_unique<Transaction>(
        *this, server ? Transaction::Mode::ReadCommittedWait : Transaction::Mode::ReadCommittedNoWait);
    m_transaction->start();
}

CachedStatement Database::cachedStatement(Transaction &transaction, const QString &sql)
{
    if (!m_att)
        throw DbError(QStringLiteral("Archivio non aperto."));
    return m_statements.take(transaction, sql);
}

void Database::discardTransaction()
{
    // Kept statements go with the attachment they were prepared on, never after it.
    m_statements.clear();
    // Units of work end with a retaining commit or rollback: whatever is still pending here
    // is an unfinished one and is not kept.
    if (m_transaction && m_transaction->isActive()) {
        try {
            m_transaction->rollback();
        } catch (const DbError &) {
        }
    }
    m_transaction.reset();
}

void Database::close()
{
    if (!m_att)
        return;
    discardTransaction();
    FbStatus st;
    m_att->detach(st.w());
    if (st.w()->getState() & IStatus::STATE_ERRORS)
        m_att->release(); // detach failed: drop our reference anyway
    m_att = nullptr;
    m_lock.reset();
}

void Database::drop()
{
    if (!m_att)
        return;
    discardTransaction();
    FbStatus st;
    m_att->dropDatabase(st.w());
    if (st.w()->getState() & IStatus::STATE_ERRORS) {
        DbError e = DbError::fromStatus(st.w(), m_name);
        close();
        throw e;
    }
    m_att = nullptr;
    m_lock.reset();
}

void Database::executeImmediate(const QString &sql)
{
    if (!m_att)
        throw DbError(QStringLiteral("Archivio non aperto."));
    clearStatementCache();
    Transaction t(*this, Transaction::Mode::Snapshot);
    FbStatus st;
    const QByteArray text = sql.toUtf8();
    m_att->execute(st.w(), t.handle(), text.size(), text.constData(), 3, nullptr, nullptr, nullptr, nullptr);
    if (st.w()->getState() & IStatus::STATE_ERRORS)
        throw DbError::fromStatus(st.w(), sql.left(300));
    t.commit();
}
