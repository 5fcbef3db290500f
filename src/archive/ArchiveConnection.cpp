/*
 * Resolves which attachment a piece of work uses, the one it was given or else dm's, and builds
 * its statements there.
 */
#include "archive/ArchiveConnection.h"

#include "archive/Tdm.h"
#include "archive/db/DbError.h"

void ArchiveAddress::attach(Database &db) const
{
    if (login)
        db.open(name, login->user, login->password);
    else
        db.open(name);
}

bool ArchiveConnection::isOpen() const { return m_db ? m_db->isOpen() : dm && dm->isOpen(); }

Database &ArchiveConnection::database() const
{
    Database *db = m_db ? m_db : dm ? &dm->Database1() : nullptr;
    if (!db || !db->isOpen())
        throw DbError(QStringLiteral("Archivio non aperto."));
    return *db;
}

std::unique_ptr<Statement> ArchiveConnection::query(const QString &sql) const
{
    // transaction() goes through database(), so a closed archive throws before a Statement is
    // made.
    return std::make_unique<Statement>(transaction(), sql);
}
