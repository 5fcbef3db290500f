#pragma once
// A transaction of an attachment. The program's own one is read committed, record version,
// no wait, and lives for the whole run: units of work end with commitRetaining() or
// rollbackRetaining().

#include <QString>

namespace Firebird {
class ITransaction;
}
class Database;

class Transaction {
public:
    enum class Mode { ReadCommittedNoWait, Snapshot };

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
