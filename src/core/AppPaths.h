#pragma once
// The program folder (workdir) and the default archive location.

#include <QString>

// The folder of the executable, with a trailing separator; --workdir overrides it.
QString workdir();
void setWorkdir(const QString &dir);
// workdir/dati when writable, else the per-user data folder + dati.
QString dataFolder();
// dataFolder()/TACHO.FDB
QString defaultArchivePath();
