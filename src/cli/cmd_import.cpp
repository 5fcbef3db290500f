#include "cli/Cli.h"
#include "cli/CliArchive.h"

#include "core/Constants.h"
#include "import/ImportCommands.h"
#include "core/Progress.h"
#include "import/TachoImporter.h"


// cronarca import PATH...: files, .zip/.rar archives and folders (every .DDD file of the tree).
// One line per file on stdout, "<code>\t<summary line>", then the counts.
int cmdImport(CliContext &c)
{
    if (c.args.isEmpty()) {
        printLine(c.err, QStringLiteral("Usage: cronarca import [--archive DB] PATH..."));
        return ExitUsage;
    }
    CliArchive archive(c);
    if (!archive.ok())
        return ExitFailed;

    TerminalProgressSink progress;
    setProgressSink(&progress);
    ImportCommands cmd(tachoFileImporter());
    const ImportRun run = cmd.importPaths(c.args);
    setProgressSink(nullptr);

    bool allStored = true;
    for (qsizetype i = 0; i < run.files.size(); ++i) {
        const FileOutcome &o = run.outcomes[size_t(i)];
        QString line = QStringLiteral("%1\t%2").arg(o.code).arg(fileLine(run.files[i], o.code).text);
        if (!o.reason.isEmpty() && o.code != TACHO_SUCCESSFULL)
            line += QStringLiteral(" - ") + o.reason;
        printLine(c.out, line);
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
        printLine(c.out, l.text.trimmed());
    }
    return allStored ? ExitOk : ExitFailed;
}
