#pragma once
// A transaction of an attachment. The program's own one is read committed, record version,
// and lives for the whole run: units of work end with commitRetaining() or
// rollbackRetaining(). On a server archive, shared by several seats, it waits for a row
// another seat holds (up to the attachment's lock timeout); an embedded archive has one
// seat only, and a held row fails at once.

#include <QString>

namespace Firebird {
class ITransaction;
}
class Database;

class Transaction {
public:
    enum class Mode { ReadCommittedNoWait, ReadCommittedWait, Snapshot };

    explicit Transaction(Database &db, Mode mode = Mode::ReadCommittedNoWait);
    ~Transaction(); // rolls back when still active
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void start();
    void commit();
    void rollback();
    void commitRetaining();
    void rollbackRetaining();
    bool isActive() const { return m_tra != nullptr; }

    Database &database() const { return m_db; }
    // Starts the transaction when needed.
    Firebird::ITransaction *handle();

private:
    Database &m_db;
    Mode m_mode;
    Firebird::ITransaction *m_tra = nullptr;
};
