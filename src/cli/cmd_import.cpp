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

    TerminalProgressSink progress;
    setProgressSink(&progress);
    ImportCommands cmd(tachoFileImporter());
    const ImportRun run = cmd.importPaths(c.args);
    setProgressSink(nullptr);

    bool allStored = true;
    for (qsizetype i = 0; i < run.files.size(); ++i) {
        const FileOutcome &o = run.outcomes[size_t(i)];
        // One line per file, whatever a name or a reason holds.
        QString line = printableLine(fileLine(run.files[i], o).text);
        if (!o.reason.isEmpty() && o.code != TACHO_SUCCESSFULL)
            line += QStringLiteral(" - ") + printableLine(o.reason);
        printLine(c.out, QStringLiteral("%1\t%2").arg(o.code).arg(line));
        if (o.code != TACHO_SUCCESSFULL && o.code != TACHO_SIGNATURE_FAILURE1 && o.code != TACHO_HAS_IMPORTED)
            allStored = false;
    }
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
