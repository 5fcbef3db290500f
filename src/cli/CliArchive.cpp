/*
 * Opens the archive a command works on and finds drivers in it. The constructor sets m_ok last, so
 * each early return leaves the object unusable but destructible. findDriver() reaches the database
 * through the global dm, so it needs a CliArchive that is alive and ok.
 */
#include "cli/CliArchive.h"

#include "archive/SchemaUpgrade.h"
#include "archive/Tdm.h"
#include "core/AppPaths.h"
#include "core/Interrupt.h"

#include <QFileInfo>

CliArchive::CliArchive(CliContext &c) : m_data(std::make_unique<Tdm>())
{
    const QString archive = c.archive.isEmpty() ? defaultArchivePath() : c.archive;
    // A server name is not a local path, so only an embedded archive is looked for on disk.
    if (!Database::isServerName(archive) && !QFileInfo::exists(archive)) {
        printLine(c.err, QStringLiteral("cronarca: the archive %1 does not exist; create it with 'cronarca init'").arg(archive));
        return;
    }
    // Opens the archive, brings an older layout up to date and loads the settings; a signal
    // meanwhile waits for our handlers, never reaching the engine's.
    bool opened = false;
    {
        const InterruptsHeld held;
        opened = SchemaUpgrade::startDataModule(*m_data, archive);
    }
    if (!opened) {
        // Asked after the block above has ended the hold on signals. On a stop by signal nothing
        // is printed here.
        if (!interruptRequested())
            printLine(c.err, QStringLiteral("cronarca: the archive %1 could not be opened").arg(archive));
        return;
    }
    m_ok = true;
}

CliArchive::~CliArchive()
{
    if (m_ok)
        m_data->DataModuleDestroy();
    m_data.reset();
    dm = nullptr;
}

void CliArchive::closeWithoutSaving()
{
    if (!m_ok)
        return;
    try {
        m_data->Database1().close();
    } catch (const DbError &) {
    }
    // Makes the destructor skip DataModuleDestroy(), and a second call return at once.
    m_ok = false;
}

namespace {
std::optional<DriverRow> driverById(int id)
{
    auto q = dm->creaQuery(QStringLiteral("SELECT DRIVERS_ID, ULTIMO_DOWNLOAD FROM DRIVERS WHERE DRIVERS_ID = :ID"));
    q->setInt(QStringLiteral("ID"), id);
    q->execute();
    if (!q->next())
        return std::nullopt;
    return DriverRow{q->asInt(0), q->isNull(1) ? TDateTime() : q->asDateTime(1)};
}
} // namespace

std::optional<DriverRow> findDriver(const QString &key)
{
    bool numeric = false;
    const int id = key.toInt(&numeric);
    // Up to nine digits may be an id; 1234567890 goes straight to the card search. A short number
    // that matches no id is tried as a card too.
    if (numeric && id > 0 && key.size() <= 9)
        if (auto d = driverById(id))
            return d;
    auto q = dm->creaQuery(QStringLiteral(
        "SELECT FIRST 1 DRIVERS_ID FROM DRIVERS_CARD WHERE CARD_NUMBER = CAST(:CARD AS VARCHAR(20)) ORDER BY DRIVERS_ID"));
    q->setText(QStringLiteral("CARD"), key.left(20));
    q->execute();
    if (q->next() && !q->isNull(0))
        return driverById(q->asInt(0));
    auto q2 = dm->creaQuery(QStringLiteral(
        "SELECT FIRST 1 DRIVERS_ID FROM DRIVERS WHERE DRIVER_IDENTIFICATION = CAST(:IDENT AS VARCHAR(20)) ORDER BY DRIVERS_ID"));
    // A longer key is cut, so a 16-character card number missing from DRIVERS_CARD can still match
    // a driver by its first 14 characters.
    q2->setText(QStringLiteral("IDENT"), key.left(14));
    q2->execute();
    if (q2->next())
        return driverById(q2->asInt(0));
    return std::nullopt;
}
