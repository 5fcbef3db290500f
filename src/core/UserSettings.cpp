/*
 * Keeps per-user choices in an INI file, behind a switch shared by the whole process. Until
 * enableUserSettings sets the path and the switch, userSettings returns null, so lastFolder falls
 * back to a default folder and rememberFolder does nothing.
 */
#include "core/UserSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {
bool enabled = false;
QString settingsFile;

// These keys are what the user's file holds: changing one loses the folder remembered under it.
QString purposeKey(FolderPurpose p)
{
    switch (p) {
    case FolderPurpose::Import: return QStringLiteral("Cartelle/Importazione");
    case FolderPurpose::Export: return QStringLiteral("Cartelle/Esportazione");
    case FolderPurpose::Report: return QStringLiteral("Cartelle/Rapporti");
    }
    return QString();
}

QString defaultFolder()
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !docs.isEmpty() && QFileInfo(docs).isDir() ? docs : QDir::homePath();
}
} // namespace

void enableUserSettings(const QString &file)
{
    settingsFile = file.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/finestre.ini")
                                  : file;
    enabled = true;
}

void disableUserSettings()
{
    enabled = false;
    settingsFile.clear();
}

bool userSettingsEnabled() { return enabled; }

QString userSettingsFile() { return settingsFile; }

std::unique_ptr<QSettings> userSettings()
{
    if (!enabled)
        return nullptr;
    // Each call opens a new object owned by the caller; QSettings writes pending changes when it
    // is destroyed.
    return std::make_unique<QSettings>(settingsFile, QSettings::IniFormat);
}

QString lastFolder(FolderPurpose purpose)
{
    if (auto s = userSettings()) {
        const QString folder = s->value(purposeKey(purpose)).toString();
        // A remembered folder may have been deleted or unplugged since, so it must still exist.
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    }
    return defaultFolder();
}

void rememberFolder(FolderPurpose purpose, const QString &fileOrFolder)
{
    if (fileOrFolder.isEmpty())
        return;
    auto s = userSettings();
    if (!s)
        return;
    const QFileInfo info(fileOrFolder);
    // For a chosen file its parent folder is stored, always as an absolute path, so the working
    // directory of a later run does not matter.
    s->setValue(purposeKey(purpose), info.isDir() ? info.absoluteFilePath() : info.absolutePath());
}
