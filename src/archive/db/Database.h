#pragma once
// An attachment to an archive: embedded (a file path) or on a Firebird server ("host:/path",
// "host/port:/path"). Owns the program's transaction (read committed, record version; no
// wait when embedded, a bounded wait for other seats' locks on a server) and, in embedded
// mode, the lock file that keeps a second process away.

#include "archive/db/StatementCache.h"
#include "archive/db/Transaction.h"

#include <QString>
#include <memory>

namespace Firebird {
class IAttachment;
}

class ArchiveLock;

class Database {
public:
    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // True for "host:/path" and "host/port:/path"; false for local paths.
    static bool isServerName(const QString &name);
    // The user name passed in embedded mode, where no password is checked.
    static QString embeddedUser();

    // Opens an existing archive. In embedded mode the user defaults to embeddedUser().
    void open(const QString &name, const QString &user = QString(), const QString &password = QString());
    // Creates a new, empty archive (dialect 3, default character set UTF8) and opens it.
    // Forced writes start off, for the many small commits of the schema: setForcedWrites()
    // turns them on once the archive is complete.
    void create(const QString &name, const QString &user = QString(), const QString &password = QString());
    // Reattaches with forced (synchronous) writes switched on or off for the archive.
    void setForcedWrites(bool on, const QString &user = QString(), const QString &password = QString());
    // Ends the program's transaction (pending work is rolled back) and detaches.
    void close();
    // Removes the archive file; the attachment is closed afterwards.
    void drop();

    bool isOpen() const;
    bool embedded() const { return m_embedded; }
    const QString &name() const { return m_name; }

    // The program's transaction; started at open.
    Transaction &transaction() { return *m_transaction; }
    // Seconds a transaction of a server archive waits for a row another seat holds before the
    // statement fails with a lock conflict.
    static constexpr int LockTimeout = 10;
    int lockTimeout() const { return LockTimeout; }
    // Runs one statement without parameters (DDL, PSQL bodies) in its own transaction and commits it.
    // The kept statements are dropped first: the schema they were prepared against may change.
    void executeImmediate(const QString &sql);

    // A statement kept prepared for this attachment (see StatementCache), running under the
    // program's transaction or the one given. Throws DbError.
    CachedStatement cachedStatement(const QString &sql) { return cachedStatement(transaction(), sql); }
    CachedStatement cachedStatement(Transaction &transaction, const QString &sql);
    // Every kept statement freed; done on close, reattach and schema changes.
    void clearStatementCache() { m_statements.clear(); }
    const StatementCache &statementCache() const { return m_statements; }

    Firebird::IAttachment *handle() const { return m_att; }

private:
    void discardTransaction();
    void attach(const QString &name, const QString &user, const QString &password, bool create, int forcedWrites = -1);

    Firebird::IAttachment *m_att = nullptr;
    std::unique_ptr<Transaction> m_transaction;
    StatementCache m_statements; // freed before the attachment goes
    std::unique_ptr<ArchiveLock> m_lock;
    QString m_name;
    bool m_embedded = false;
};

// Sets FIREBIRD_LOCK to a private per-user folder when it is not set. Called before the
// engine loads; returns the folder in use.
QString ensureFirebirdLockFolder();
