#pragma once
// Creating a new archive: the database with the complete current schema. On any failure the
// half-made database is removed again, so nothing half-made is left behind.

#include <QString>

namespace ArchiveCreator {
// Throws DbError. user/password are needed only on a server.
void create(const QString &name, const QString &user = QString(), const QString &password = QString());
}
