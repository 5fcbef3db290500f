/*
 * Creates the folder for a local archive, then the database, and runs the whole schema on it
 * before switching forced writes on. If either of the last two steps fails, the database is
 * dropped.
 */
#include "archive/ArchiveCreator.h"

#include "archive/db/Database.h"
#include "archive/db/DbError.h"
#include "archive/Schema.h"

#include <QDir>
#include <QFileInfo>

namespace ArchiveCreator {

void create(const QString &name, const QString &user, const QString &password)
{
    if (!Database::isServerName(name)) {
        const QString folder = QFileInfo(name).absolutePath();
        if (!QDir().mkpath(folder))
            throw DbError(QStringLiteral("Impossibile creare la cartella %1.").arg(folder));
    }
    Database db;
    db.create(name, user, password);
    try {
        Schema::create(db);
        db.setForcedWrites(true, user, password);
    } catch (const DbError &) {
        try {
            // A failing drop is swallowed so the caller still gets the first error.
            db.drop();
        } catch (const DbError &) {
        }
        throw;
    }
    db.close();
}

} // namespace ArchiveCreator
