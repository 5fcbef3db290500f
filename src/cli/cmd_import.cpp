#include "cli/Cli.h"
#include "cli/CliArchive.h"

#include "core/Constants.h"
#include "core/FileAccess.h"
#include "core/Interrupt.h"
#include "import/ImportCommands.h"
#include "core/Progress.h"
#include "import/TachoImporter.h"
#include "storage/PendingCopies.h"


// cronarca import PATH...: files, .zip/.rar archives and folders (every .DDD file of the tree).
// One line per file on stdout, "<code>\t<summary line>", then the counts.
int cmdImport(CliContext &c)
{
    if (c.args.isEmpty()) {
        printLine(c.err, QStringLiteral("Usage: cronarca import [--archive DB] PATH..."));
        return ExitUsage;
    }
    // Before the engine is loaded, so that it leaves SIGTERM and Ctrl-C to us.
    installInterruptHandlers();
    CliArchive archive(c);
    if (!archive.ok())
        return ExitFailed;
    installInterruptHandlers();
    // Copies that a program killed in the middle of a file left without their record.
    recoverPendingCopies();

    // Each file's line goes out as soon as the file is done, so that a script reading the
    // output, or a run that is killed, sees every file already stored.
    bool allStored = true;
    size_t reported = 0;
    const auto report = [&](const QString &name, const FileOutcome &o) {
        // One line per file, whatever a name or a reason holds.
        QString line = printableLine(fileLine(name, o).text);
        if (!o.reason.isEmpty() && o.code != TACHO_SUCCESSFULL)
            line += QStringLiteral(" - ") + printableLine(o.reason);
        printLine(c.out, QStringLiteral("%1\t%2").arg(o.code).arg(line));
        if (o.code != TACHO_SUCCESSFULL && o.code != TACHO_SIGNATURE_FAILURE1 && o.code != TACHO_HAS_IMPORTED)
            allStored = false;
        ++reported;
    };

    TerminalProgressSink progress;
    setProgressSink(&progress);
    ImportCommands cmd(tachoFileImporter());
    cmd.setFileDone(report);
    const ImportRun run = cmd.importPaths(c.args);
    setProgressSink(nullptr);

    // The files never reached, after a stop.
    for (size_t i = reported; i < size_t(run.files.size()); ++i)
        report(run.files[qsizetype(i)], run.outcomes[i]);

    // The counts: the summary's lines up to the list of files.
    int blanks = 0;
    for (const SummaryLine &l : summaryLines(run)) {
        if (l.text.isEmpty()) {
            if (++blanks == 2)
                break;
            continue;
        }
        printLine(c.out, printableLine(l.text.trimmed()));
    }
    return allStored ? ExitOk : ExitFailed;
}
