/*
 * Adapts TTachoFile to the FileImporter signature, copying the parser's results into a
 * FileOutcome.
 */
#include "import/TachoImporter.h"

#include "core/Constants.h"
#include "tacho/TTachoFile.h"

FileImporter tachoFileImporter()
{
    return [](const QString &path, int cnt, int total, bool showResult, bool &termina) {
        // A new parser per file, so nothing carries over from the previous one.
        TTachoFile file;
        file.fShowResult = showResult;
        FileOutcome o;
        o.code = file.ParseFile(path, cnt, total, termina);
        // Valid only after ParseFile has run.
        o.reason = file.failureReason;
        o.copyFailed = file.copyFailed;
        o.archivedCopy = file.archivedCopy;
        o.contentInArchive = o.code == TACHO_SUCCESSFULL || o.code == TACHO_SIGNATURE_FAILURE1 || o.code == TACHO_HAS_IMPORTED;
        return o;
    };
}
