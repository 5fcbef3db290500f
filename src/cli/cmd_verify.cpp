/*
 * Checks the signatures of one tachograph download and prints the outcome on c.out. The file is
 * opened, measured and read whole; after detect(), srcType picks first the card or vehicle-unit
 * parser and then the matching signature check on the same TTachoFile. Wrong arguments and files
 * that cannot be opened or decoded end with ExitUsage, so ExitFailed is left for a download that
 * was decoded but whose report does not pass.
 */
#include "cli/Cli.h"

#include "tacho/TTachoFile.h"
#include "tacho/sign/SignatureCheck.h"

#include "core/FileAccess.h"

#include <QFile>

namespace {
constexpr qint64 MaxDownloadSize = MAX_DOWNLOAD_FILE_SIZE;
} // namespace

// cronarca verify FILE: the certificate chain and every signed block of a download, one
// line each, then the overall answer. Checking is always on here, whatever VU_NOFIRMA says.
int cmdVerify(CliContext &c)
{
    if (c.args.size() != 1) {
        printLine(c.err, QStringLiteral("cronarca: verify needs exactly one FILE"));
        return ExitUsage;
    }
    const QString fileName = printableLine(c.args.first());
    QFile f;
    QString why;
    if (!openRegularFile(f, c.args.first(), why)) {
        printLine(c.err, QStringLiteral("cronarca: cannot read %1: %2").arg(fileName, why));
        return ExitUsage;
    }
    if (f.size() > MaxDownloadSize) {
        printLine(c.err, QStringLiteral("cronarca: %1 is too large for a tachograph download").arg(fileName));
        return ExitUsage;
    }
    // The limit is given again here, so a file that grows after the size test is still read only
    // up to it.
    const QByteArray data = f.read(MaxDownloadSize);
    // Only a view: data has to stay alive and unchanged for as long as bytes is used.
    const Bytes bytes(reinterpret_cast<const uint8_t *>(data.constData()), size_t(data.size()));

    TTachoFile tacho;
    tacho.detect(bytes);
    bool decoded = false;
    if (tacho.srcType == SRC_TYPE_CARD)
        decoded = tacho.DriversParse(bytes);
    else if (tacho.srcType == SRC_TYPE_VU)
        decoded = tacho.VehiclesParse(bytes);
    if (!decoded) {
        printLine(c.err, tacho.srcType == SRC_TYPE_UNDEFINED
                             ? QStringLiteral("cronarca: %1 is not a tachograph download").arg(fileName)
                             : QStringLiteral("cronarca: %1 could not be decoded").arg(fileName));
        return ExitUsage;
    }

    const TSignatureReport report = tacho.srcType == SRC_TYPE_CARD
                                        ? checkDriverCardSignatures(tacho)
                                        : checkVehicleUnitSignatures(tacho, tacho.genType);
    for (const TSignatureItem &item : report.items)
        printLine(c.out, signatureItemLine(item));
    printLine(c.out, report.answer == 0 ? QStringLiteral("result\tpassed") : QStringLiteral("result\tfailed"));
    return report.answer == 0 ? ExitOk : ExitFailed;
}
