#pragma once
// The archive connection a piece of work reads through: the program's own (dm's, as it stands
// when the work runs), or another attachment it was given. An attachment serves one thread at a
// time, so work that runs beside the program's own thread (a worker of the fleet analysis) is
// given one of its own; statements run on that connection's transaction.

#include "archive/ServerCredentials.h"
#include "archive/db/Database.h"
#include "archive/db/Statement.h"

#include <QString>
#include <memory>
#include <optional>

// Where an open archive is and the server's login it was opened with (none when embedded):
// enough to open further attachments to it, on any thread.
struct ArchiveAddress {
    QString name;
    std::optional<ServerLogin> login;

    // Opens db on the archive. Throws DbError.
    void attach(Database &db) const;
};

class ArchiveConnection {
public:
    // The program's connection (dm).
    ArchiveConnection() = default;
    // Another attachment, which outlives the work given it.
    explicit ArchiveConnection(Database &db) : m_db(&db) {}

    bool isProgram() const { return m_db == nullptr; }
    // False when there is no archive open (no dm, or dm closed).
    bool isOpen() const;
    // The attachment; throws DbError when it is not open.
    Database &database() const;
    // The connection's own transaction.
    Transaction &transaction() const { return database().transaction(); }
    // A statement on that transaction; throws DbError.
    std::unique_ptr<Statement> query(const QString &sql) const;

private:
    Database *m_db = nullptr;
};
