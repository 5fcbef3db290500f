#pragma once
// The three import commands of the main window ("Carica da file", "Carica da Cartella",
// "Lettore carte") and the command line's import of mixed paths, over the common frame.

#include "import/ImportFrame.h"

#include <QString>
#include <QStringList>

// The card reader is an outside program of the installation: it writes .DDD files into its
// folder and ends. Its program, arguments and folder are installation settings.
struct CardReaderSettings {
    QString program;
    QStringList arguments;
    QString folder;
};

// Read from the installation's settings file (workdir()/cronarca.ini, else the per-user one;
// only the per-user one when installed). The reader's folder defaults to userDataFolder()/lettore.
CardReaderSettings loadCardReaderSettings();
void saveCardReaderSettings(const CardReaderSettings &s);
QString installationSettingsPath();

// Starts program with its arguments (no shell) and waits for its end while keeping the event
// loop running. Returns false with the reason when it could not be started or crashed.
bool ExecuteAndWait(const QString &program, const QStringList &arguments, QString *error = nullptr);

struct ImportList;

class ImportCommands {
public:
    explicit ImportCommands(FileImporter importer) : m_importer(std::move(importer)) {}

    // "Carica da file": asks for files; .zip and .rar archives are extracted and their files
    // follow the chosen ones.
    ImportRun actCaricaDaFileExecute();
    ImportRun caricaFiles(const QStringList &chosen);
    // "Carica da Cartella": every .DDD file of a folder tree.
    ImportRun actCaricaDaCartellaExecute();
    ImportRun caricaCartella(const QString &folder);
    // "Lettore carte": runs the reader program, imports what it left, removes what is safe in the archive.
    ImportRun actLettoreExecute();
    ImportRun lettoreCarte(const CardReaderSettings &settings);
    // Command line: files, archives and folders mixed, each by its own rule.
    ImportRun importPaths(const QStringList &paths);

    // Told of each file as soon as it is done, under the name it is recorded and shown under.
    using FileDone = std::function<void(const QString &name, const FileOutcome &outcome)>;
    void setFileDone(FileDone fileDone) { m_fileDone = std::move(fileDone); }

private:
    ImportRun runAndSummarise(const QStringList &files);
    ImportRun runAndSummarise(const ImportList &list);
    FileImporter m_importer;
    FileDone m_fileDone;
};
