/*
 * Works out where shipped files are read and where written files go, by telling an installed
 * program from a self-contained folder. The decision is taken anew at each call from two settable
 * overrides and the executable's folder, so a change through setWorkdir or setProgramFolder shows
 * at the next call. Only the look for the shared folder is remembered.
 */
#include "core/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <mutex>

#ifndef CRONARCA_SHARED_FILES
// Relative to the executables: from /usr/lib/cronarca/ it leads to /usr/share/cronarca/. A build
// may define another value.
#define CRONARCA_SHARED_FILES "../../share/cronarca"
#endif

namespace {
QString overridden;
QString pretendedProgramFolder;

// Creates the folder when it is missing, so asking has a side effect.
bool writableFolder(const QString &path)
{
    QDir d(path);
    if (!d.exists() && !QDir().mkpath(path))
        return false;
    QFileInfo fi(path);
    return fi.isDir() && fi.isWritable();
}

QString withSlash(QString dir)
{
    // cleanPath drops a trailing slash except for the root, hence the test before adding one.
    dir = QDir::cleanPath(QDir(dir).absolutePath());
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}

QString programFolder()
{
    if (!pretendedProgramFolder.isEmpty())
        return withSlash(pretendedProgramFolder);
    // applicationDirPath needs an application object; before one exists the current folder is
    // used.
    return withSlash(QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath());
}

// The shared files' folder of an installed program in that folder, empty when it is no
// installed program. Looked up once per folder: workdir() is asked for every picture.
QString sharedFilesOf(const QString &folder)
{
    static std::mutex lock;
    static QString lastFolder;
    static QString lastShared;
    // The lock covers both remembered values, so that a folder is not paired with another one's
    // result.
    std::lock_guard<std::mutex> guard(lock);
    if (folder != lastFolder) {
        const QString shared = withSlash(folder + QStringLiteral(CRONARCA_SHARED_FILES));
        lastShared = QFileInfo(shared).isDir() ? shared : QString();
        lastFolder = folder;
    }
    return lastShared;
}

QString perUser(QStandardPaths::StandardLocation where) { return withSlash(QStandardPaths::writableLocation(where)); }
} // namespace

void setWorkdir(const QString &dir) { overridden = dir; }

void setProgramFolder(const QString &dir) { pretendedProgramFolder = dir; }

bool installedLayout() { return overridden.isEmpty() && !sharedFilesOf(programFolder()).isEmpty(); }

QString workdir()
{
    if (!overridden.isEmpty())
        return withSlash(overridden);
    const QString folder = programFolder();
    const QString shared = sharedFilesOf(folder);
    return shared.isEmpty() ? folder : shared;
}

QString userDataFolder() { return installedLayout() ? perUser(QStandardPaths::AppDataLocation) : workdir(); }

QString userCacheFolder() { return installedLayout() ? perUser(QStandardPaths::CacheLocation) : workdir(); }

QString saveDialogFolder() { return installedLayout() ? withSlash(QDir::homePath()) : workdir(); }

QString programFile(const QString &relative)
{
    if (installedLayout()) {
        // The two parts join without a separator because the folder functions return a trailing
        // slash.
        const QString own = userDataFolder() + relative;
        if (QFileInfo::exists(own))
            return own;
    }
    return workdir() + relative;
}

QString dataFolder()
{
    // An installed program skips the local folder even when it could write there.
    if (!installedLayout()) {
        const QString local = workdir() + QStringLiteral("dati");
        if (writableFolder(local))
            return local;
    }
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/dati");
}

QString defaultArchivePath() { return dataFolder() + QStringLiteral("/TACHO.FDB"); }
