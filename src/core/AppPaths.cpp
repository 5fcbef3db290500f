/*
 * Works out the program folder and, from it, where the archive lives. workdir() is computed afresh
 * on each call, so setWorkdir() affects every later path.
 */
#include "core/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString overridden;

bool writableFolder(const QString &path)
{
    QDir d(path);
    // Asking has a side effect: a missing folder is created, parents included, before it is
    // tested.
    if (!d.exists() && !QDir().mkpath(path))
        return false;
    QFileInfo fi(path);
    return fi.isDir() && fi.isWritable();
}
} // namespace

QString workdir()
{
    QString dir = overridden;
    // applicationDirPath() needs a QCoreApplication object; before one exists the current
    // directory is used.
    if (dir.isEmpty())
        dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    dir = QDir::cleanPath(QDir(dir).absolutePath());
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}

void setWorkdir(const QString &dir) { overridden = dir; }

QString dataFolder()
{
    const QString local = workdir() + QStringLiteral("dati");
    if (writableFolder(local))
        return local;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/dati");
}

QString defaultArchivePath() { return dataFolder() + QStringLiteral("/TACHO.FDB"); }
