#pragma once
// The desktop program's own choices per user, kept between runs: window sizes and columns,
// the folder last used for each kind of file choice. One file in the per-user configuration
// folder (QStandardPaths::AppConfigLocation + "/finestre.ini"). Off until the desktop program
// turns it on, so that the command line and tests never read or write the user's file.
//
//   enableUserSettings();                       // the program, at start
//   rememberFolder(FolderPurpose::Import, file); // after a choice
//   userInteraction().chooseOpenFiles(caption, lastFolder(FolderPurpose::Import), filter);

#include <QString>
#include <memory>

class QSettings;

// file: empty for the default file.
void enableUserSettings(const QString &file = QString());
void disableUserSettings();
bool userSettingsEnabled();
QString userSettingsFile();
// The settings, nullptr while off.
std::unique_ptr<QSettings> userSettings();

// What a file choice is for: each remembers its own folder.
enum class FolderPurpose { Import, Export, Report };

// The folder last used for that purpose when it still exists, else the user's documents
// folder (else the home folder): never the program's own folder.
QString lastFolder(FolderPurpose purpose);
// Remembers the folder of a chosen file (or a chosen folder itself); nothing when empty.
void rememberFolder(FolderPurpose purpose, const QString &fileOrFolder);
