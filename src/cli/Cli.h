#pragma once
// The command line of the program: `cronarca COMMAND [options]`. Without a command the
// desktop program starts. Two executables parse it: `cronarca-cli` loads only what the
// headless commands use, `cronarca-desktop` runs the desktop and the commands that paint;
// the front `cronarca` chooses between them (cli/Launch.h).

#include <QString>
#include <QStringList>
#include <cstdio>

struct CliContext {
    QString archive;     // --archive, empty for the default
    QString workdir;     // --workdir, empty for the folder of the executable
    QStringList args;    // the command's own arguments
    FILE *out = stdout;  // output meant for scripts
    FILE *err = stderr;  // messages for people
    bool stopTold = false; // the command has said that a signal stopped it
    bool answered = false; // the command's work is done and its answer out: a signal is too late
};

using CliFunction = int (*)(CliContext &);

struct CliCommand {
    const char *name;
    const char *synopsis; // "decode FILE"
    const char *summary;  // one line for --help
    CliFunction run;      // nullptr for a command that paints (commandPaints(), resolved by paintingCommand())
};

constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

// Every command of the program, in the order --help lists them.
const CliCommand *cliCommands(size_t &count);

// The options every command takes, and the exit statuses: the tables behind --help (and the
// manual page, cli/CliManual.h).
struct CliOption {
    const char *name;     // "--archive"
    const char *synopsis; // "--archive PATH | HOST:PATH"
    const char *summary;  // one line for --help
};
const CliOption *cliGlobalOptions(size_t &count);
struct CliExitStatus {
    int code;
    const char *summary;
};
const CliExitStatus *cliExitStatuses(size_t &count);

struct CliParse {
    bool desktop = false; // no command: start the desktop program
    int exitCode = -1;    // >= 0: finished already (help, version, usage error)
    const CliCommand *command = nullptr;
    CliContext context;
};

// The arguments of main() without the program name; file names are kept whatever their bytes.
QStringList commandLineArguments(int argc, char **argv);
// Parses argv (without the program name): global options, then the command and its arguments.
CliParse parseCommandLine(const QStringList &arguments, FILE *out = stdout, FILE *err = stderr);
// Runs a parsed command; applies --workdir. Returns the exit status.
int runCommand(CliParse &parse);
// The function of a command that paints; defined with those commands, linked only into the
// desktop executable. nullptr for an unknown name.
CliFunction paintingCommand(const char *name);

// SIGTERM or Ctrl-C stopped the command: its one line on stderr ("cronarca analyse: stopped
// by SIGTERM", then what), nothing else. Returns ExitFailed.
int stoppedBySignal(CliContext &c, const char *command, const QString &what = QString());

// The program's synopsis, as --help and the manual page give it.
inline constexpr char UsageSynopsisItalian[] =
    "cronarca [--archive PERCORSO|HOST:PERCORSO] [--workdir CARTELLA] [COMANDO [ARGOMENTI...]]";
inline constexpr char UsageSynopsisEnglish[] = "cronarca [--archive PATH|HOST:PATH] [--workdir DIR] [COMMAND [ARGS...]]";

// Usage text for --help.
QString usageText();

void printLine(FILE *f, const QString &text);
// The bytes as they are, all of them.
void printText(FILE *f, const QByteArray &text);
// Reads the global option at arguments[i] (--archive or --workdir, its value next or after
// '=') into c: 1 when read (i then stands on its value), 0 when it is no global option, -1
// when its value is missing.
int readGlobalOption(const QStringList &arguments, int &i, CliContext &c);
