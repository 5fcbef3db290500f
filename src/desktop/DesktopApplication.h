#pragma once
// What the desktop program sets on its application object before any window exists.

class QCoreApplication;

// The program's name, and Qt's own texts (standard buttons, file and folder choice, input
// prompts) in Italian. No display name is set: the windowing system would append it to every
// window title, and each window carries exactly its own title.
void setUpDesktopApplication(QCoreApplication &app);

// Loads Qt's Italian translation for the application; false when it is not installed
// (the Debian package qt6-translations-l10n), in which case Qt's texts stay English.
bool installItalianQtTranslation(QCoreApplication &app);
