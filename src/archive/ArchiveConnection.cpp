#include "archive/ArchiveConnection.h"

#include "archive/Tdm.h"
#include "archive/db/DbError.h"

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
    return std::make_unique<Statement>(transaction(), sql);
}
