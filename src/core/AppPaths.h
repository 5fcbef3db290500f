#pragma once
// Where the program finds its own files and where it writes, in one of two layouts:
// - a program folder (a build's bin/, a copied folder, or --workdir): everything sits beside the
//   executables, the shipped files (report/, immagini/, EC_PK.bin, certificati/, manuale.pdf) and
//   what the program writes (dati/, BACKUP/, cronarca.ini, _tmpPdf/, lettore/) alike;
// - installed (the Debian package): the executables in PREFIX/lib/cronarca, the shipped files
//   read-only in PREFIX/share/cronarca, found relative to the executables (so that an extracted
//   package runs too), and everything written in the per-user folders (XDG_DATA_HOME,
//   XDG_CONFIG_HOME and XDG_CACHE_HOME, each + "/Cronarca"), never under PREFIX.

#include <QString>

// The folder of the program's shipped files, with a trailing separator: the folder of the
// executable, or PREFIX/share/cronarca/ when installed. --workdir overrides it, and makes that
// folder the program folder for everything.
QString workdir();
void setWorkdir(const QString &dir);

// The folder of the executables, as tests pretend one; empty for the running program's own.
void setProgramFolder(const QString &dir);
// True when the executables run from PREFIX/lib/cronarca with PREFIX/share/cronarca beside them
// (and no --workdir).
bool installedLayout();

// Where the program keeps what it writes for the user (the archive folder, the card reader's
// folder, an office's own templates), with a trailing separator: the program folder, or
// XDG_DATA_HOME/Cronarca/ when installed.
QString userDataFolder();
// The parent of the temporary report files: the program folder, or XDG_CACHE_HOME/Cronarca/
// when installed.
QString userCacheFolder();
// The folder a save dialog opens in: the program folder, or the user's home when installed.
QString saveDialogFolder();

// A shipped file named from the program folder ("report/Violazioni.crr"): the office's own copy
// in userDataFolder() when there is one (installed, an upgrade never overwrites it), else the
// shipped file (whether or not it exists).
QString programFile(const QString &relative);

// workdir/dati when writable, else the per-user data folder + dati; always the latter when
// installed.
QString dataFolder();
// dataFolder()/TACHO.FDB
QString defaultArchivePath();
