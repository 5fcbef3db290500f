#include "cli/CliArchive.h"

#include "archive/SchemaUpgrade.h"
#include "archive/Tdm.h"
#include "core/AppPaths.h"

#include <QFileInfo>

CliArchive::CliArchive(CliContext &c) : m_data(std::make_unique<Tdm>())
{
    const QString archive = c.archive.isEmpty() ? defaultArchivePath() : c.archive;
    if (!Database::isServerName(archive) && !QFileInfo::exists(archive)) {
        printLine(c.err, QStringLiteral("cronarca: the archive %1 does not exist; create it with 'cronarca init'").arg(archive));
        return;
    }
    // Opens the archive, brings an older layout up to date and loads the settings.
    if (!SchemaUpgrade::startDataModule(*m_data, archive)) {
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
    m_ok = false;
}
