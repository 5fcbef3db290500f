#include "reports/VehicleReports.h"

#include "archive/TUser.h"
#include "archive/Tdm.h"
#include "core/FileAccess.h"
#include "core/Interrupt.h"
#include "core/Progress.h"
#include "reports/ReportEventiAnomalieV.h"
#include "reports/GuidaSenzaCarta.h"
#include "reports/ReportEventiGNSS.h"
#include "reports/VehicleActivityReports.h"
#include "reports/VehicleSpeedReports.h"
#include "reports/ReportOutputs.h"

#include <QDir>

const std::vector<VehicleReportEntry> &vehicleReportTable()
{
    using C = VehicleReportCode;
    static const std::vector<VehicleReportEntry> table = {
        // Every type, over-speeding and out-of-scope periods; a selection of its own through eventiAnomalieBuilder.
        {C::Eventi, QStringLiteral("EVAN"), QStringLiteral("eventi"), eventiAnomalieBuilder({EventiAnomalieFlags::all(), Selez::All}), {}},
        {C::VelocitaMin, QStringLiteral("VELI_MIN"), QStringLiteral("velocita"), reportVelocitaV, {}},
        {C::VelocitaSec, QStringLiteral("VELI_SEC"), QStringLiteral("velocita-sec"), reportVelocitaSecV, {}},
        {C::AttivitaDettaglio, QStringLiteral("ATTV"), QStringLiteral("attivita-veicolo"), reportAttivitaV, {}},
        {C::AttivitaPeriodo, QStringLiteral("ATTRIEPILOGO"), QStringLiteral("riepilogo-veicoli"), {}, reportAttivitaV1List},
        {C::Gnss, QStringLiteral("EVGNSS"), QStringLiteral("gnss"), reportEventiGNSS, {}},
        {C::GuidaSenzaCarta, QStringLiteral("GUIDA_SENZA_CARTA"), QStringLiteral("guida-senza-carta"), reportGuidaSenzaCarta, {}},
    };
    return table;
}

const VehicleReportEntry *vehicleReportEntry(VehicleReportCode code)
{
    for (const VehicleReportEntry &e : vehicleReportTable())
        if (e.code == code)
            return &e;
    return nullptr;
}

const VehicleReportEntry *vehicleReportEntry(const QString &command)
{
    for (const VehicleReportEntry &e : vehicleReportTable())
        if (e.command == command)
            return &e;
    return nullptr;
}

namespace VehicleReports {

QStringList tipoAttivitaChoices()
{
    return {QStringLiteral("A-Report attività veicolo dettagliata"), QStringLiteral("B-Report attività veicolo periodo")};
}

QStringList tipoVelocitaChoices()
{
    return {QStringLiteral("A-Report velocita minuti"), QStringLiteral("B-Report velocita secondi")};
}

bool isChoiceA(const QString &chosen) { return chosen.left(2).compare(QLatin1String("A-"), Qt::CaseInsensitive) == 0; }

QString speedPeriodProblem(TDateTime dal, TDateTime al)
{
    if (dal.isZero())
        return QStringLiteral("Selezionare una data di inizio");
    if (!al.isZero() && (al.seconds() - dal.seconds()) / TDateTime::SecsPerDay > MaxSpeedPeriodDays)
        return QStringLiteral("Il periodo non deve superare i 90 giorni.");
    return {};
}

TDateTime utcOf(TDateTime local)
{
    return local.isZero() ? local : Tdm::utcFromLocal(local, ActiveUser.FusoOrario, ActiveUser.oraLegaleAbilitata);
}

QString dateOrDots(TDateTime t) { return t.seconds() <= 0 ? QStringLiteral("...............") : t.toItalianDate(); }

QString localDateOrDots(TDateTime utc) { return dateOrDots(utc.seconds() <= 0 ? utc : dm->LocalDateTimeFromUTCDateTime(utc)); }

namespace {
QString stamp(TDateTime t)
{
    return QString::asprintf("%02d%02d%04d%02d%02d%02d", t.day(), t.month(), t.year(), t.hour(), t.minute(), t.second());
}

// A part of a file name: nothing that leads out of the folder or that file systems refuse.
QString safePart(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text.trimmed()) {
        const bool bad = c.unicode() < 0x20 || c.unicode() == 0x7f || QStringLiteral("/\\:*?\"<>|").contains(c) ||
                         isEscapedFileNameByte(c.unicode());
        out += bad ? QChar(u'_') : c;
    }
    return out;
}
} // namespace

QString fileName(const QString &code, const QString &osservazioni, const QString &vrn, TDateTime now, const QString &extension)
{
    QString name;
    if (!osservazioni.trimmed().isEmpty())
        name = safePart(osservazioni) + u'_';
    return name + code + u'_' + safePart(vrn) + u'_' + stamp(now) + extension;
}

QString summaryFileName(TDateTime now, const QString &extension)
{
    return QStringLiteral("ATTRIEPILOGO_") + stamp(now) + extension;
}

QString freePath(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    QString path = dir.filePath(name);
    const int dot = name.lastIndexOf(u'.');
    const QString base = dot > 0 ? name.left(dot) : name, ext = dot > 0 ? name.mid(dot) : QString();
    for (int n = 2; pathExists(path); ++n)
        path = dir.filePath(QStringLiteral("%1_%2%3").arg(base).arg(n).arg(ext));
    return path;
}

} // namespace VehicleReports

VehicleBatchOutcome runVehicleBatch(const std::vector<VehicleReportInput> &vehicles, const VehicleReportBuilder &build,
                                    const VehicleBatch &batch, ReportEngine &rep)
{
    VehicleBatchOutcome out;
    const bool separate = !batch.folder.isEmpty();
    const int total = int(vehicles.size());
    std::optional<ProgressGuard> progress;
    if (!batch.progressTitle.isEmpty()) {
        progress.emplace(batch.progressTitle, QString(), QString());
        ProgressSetLimits(0, total);
    }
    for (int i = 0; i < total; ++i) {
        if (progress && ProgressStoppedByUser()) {
            out.stopped = true;
            break;
        }
        if (interruptRequested()) {
            out.stopped = true;
            break;
        }
        VehicleReportInput in = vehicles[size_t(i)];
        in.reset = i == 0 || separate;
        if (progress) {
            ProgressUpdateFileName(QStringLiteral("%1 di %2").arg(i + 1).arg(total));
            ProgressUpdateInfo(in.vrn);
        }
        QString why;
        bool ok = false;
        try {
            ok = build(in, rep, &why);
        } catch (const DbError &e) {
            why = e.message();
        }
        if (ok && separate) {
            const QString path = VehicleReports::freePath(
                batch.folder, VehicleReports::fileName(batch.code, in.osservazioni, in.vrn, batch.now,
                                                       batch.excel ? QStringLiteral(".xlsx") : QStringLiteral(".pdf")));
            if (batch.save)
                ok = batch.save(rep, path, &why);
            else if (!(ok = batch.excel ? mySaveReportExcel(path, rep) : mySaveReport(path, rep)))
                why = QStringLiteral("%1 non è stato scritto").arg(path);
            if (ok)
                out.files << path;
        }
        if (!ok) {
            out.failed = true;
            out.failedVrn = in.vrn;
            out.failure = why.isEmpty() ? rep.lastError() : why;
            break;
        }
        ++out.done;
        if (progress)
            ProgressStepBy(1);
        if (batch.stepped)
            batch.stepped(out.done, total);
    }
    return out;
}
