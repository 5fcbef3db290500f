#include "cli/Cli.h"

#include "tacho/TTachoFile.h"
#include "tacho/json/TachoJson.h"

#include "core/FileAccess.h"

#include <QFile>

namespace {
constexpr qint64 MaxDownloadSize = MAX_DOWNLOAD_FILE_SIZE;
} // namespace

// cronarca decode FILE: the decoded content as one JSON object on stdout. Exit 0 for a
// well-formed download, 1 for an unrecognised or invalid one (what was decoded is
// still printed) or a file that cannot be read.
int cmdDecode(CliContext &c)
{
    if (c.args.size() != 1) {
        printLine(c.err, QStringLiteral("cronarca: usage: decode FILE"));
        return ExitUsage;
    }
    QFile file;
    QString why;
    const QString shown = printableLine(c.args.first());
    if (!openRegularFile(file, c.args.first(), why)) {
        printLine(c.err, QStringLiteral("cronarca: cannot read %1: %2").arg(shown, why));
        return ExitFailed;
    }
    if (file.size() > MaxDownloadSize) {
        printLine(c.err, QStringLiteral("cronarca: %1 is too large for a tachograph download (%2 bytes)")
                             .arg(shown)
                             .arg(file.size()));
        return ExitFailed;
    }
    const QByteArray content = file.readAll();
    const Bytes data(reinterpret_cast<const uint8_t *>(content.constData()), size_t(content.size()));

    TTachoFile tacho;
    tacho.detect(data);
    if (tacho.srcType == SRC_TYPE_CARD)
        tacho.DriversParse(data);
    else if (tacho.srcType == SRC_TYPE_VU)
        tacho.VehiclesParse(data);

    writeJsonText(tachoFileToJson(tacho), c.out);
    fflush(c.out);
    return tacho.srcType != SRC_TYPE_UNDEFINED && tacho.parseError == 0 ? ExitOk : ExitFailed;
}
