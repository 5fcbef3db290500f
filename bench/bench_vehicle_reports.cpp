// The events report of the whole synthetic fleet (bench/SyntheticFleet.h: 200 vehicles with a
// year of VU data each) into one PDF, as `cronarca report eventi --all --out FILE.pdf` makes it:
// every event and fault type, over-speeding, out-of-scope periods with their drivers and
// activities, pages laid out while the file is written (goal < 10 s). Also the type scan of the
// fleet ("Eventi e anomalie") and one vehicle's report alone. One figure per line. With a folder
// as argument the PDF is kept there.

#include "SyntheticFleet.h"
#include "core/Clock.h"
#include "core/Interaction.h"
#include "registers/GridModel.h"
#include "registers/VehicleRegister.h"
#include "reports/PagePainter.h"
#include "reports/ReportEventiAnomalieV.h"
#include "reports/VehicleReports.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ScriptedInteraction ui;
    ScopedInteraction scoped(&ui);
    const QString path = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QLatin1String(fleet::ArchiveName));
    FixedClock clock(fleet::Today);
    ScopedClock useClock(&clock);
    if (!fleet::ensureFleet(path))
        return 1;
    Tdm tdm;
    std::vector<VehicleReportInput> vehicles;
    try {
        tdm.openArchive(path);
        tdm.LoadSettings();
        ActiveUser.FusoOrario = 1;
        ActiveUser.oraLegaleAbilitata = true;
        GridModel list(VehicleRegister::vehiclesQuery(), VehicleRegister::reportsColumns());
        list.setPageSize(0);
        if (!list.refresh())
            throw DbError(list.lastError());
        for (int r = 0; r < list.rowCount(); ++r) {
            VehicleReportInput in = VehicleRegister::reportInput(list, r);
            in.dal = TDateTime::fromDate(2024, 1, 1);
            in.al = TDateTime::fromDateTime(2024, 12, 31, 23, 59);
            vehicles.push_back(in);
        }
    } catch (const DbError &e) {
        std::printf("vehicle_reports failed to open the archive: %s\n", qPrintable(e.message()));
        return 1;
    }
    QTemporaryDir temporary;
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path());
    const QString pdf = out.filePath(QStringLiteral("eventi.pdf"));
    const VehicleReportBuilder events = vehicleReportEntry(VehicleReportCode::Eventi)->build;
    ReportEngine &rep = frxRep1();
    rep.setStreaming(true);
    std::vector<double> wall, cpu;
    int pages = 0, prepared = 0;
    QString error;
    for (int run = 0; run < 3; ++run) {
        bool ok = false;
        wall.push_back(timedMs(
            [&] {
                const BatchOutcome done = runVehicleBatch(vehicles, events, VehicleBatch{.code = QStringLiteral("EVAN")}, rep);
                prepared = done.prepared();
                ok = !done.firstFailure() && writeReportPdf(rep, pdf, &error);
            },
            &cpu));
        if (!ok) {
            std::printf("vehicle_reports failed: %s %s\n", qPrintable(error), qPrintable(rep.lastError()));
            return 1;
        }
        pages = 0;
        for (int n : rep.pagesPerReport())
            pages += n;
    }
    std::printf("vehicle_reports vehicles %d\n", prepared);
    std::printf("vehicle_reports events_pdf_pages %d, %.1f MB\n", pages, double(QFileInfo(pdf).size()) / 1e6);
    std::printf("vehicle_reports events_200_vehicles_year_one_pdf_median_ms %.0f (goal < 10000), cpu %.0f\n", median(wall), median(cpu));

    std::vector<double> scan, one;
    for (int run = 0; run < 3; ++run)
        scan.push_back(timedMs([&] {
            EventiAnomalieFlags f;
            for (const VehicleReportInput &v : vehicles)
                scanEventiAnomalieV(v.vrn, v.dal, v.al, Selez::All, f);
        }));
    rep.setStreaming(false);
    for (int run = 0; run < 5; ++run)
        one.push_back(timedMs([&] { events(vehicles.front(), rep, nullptr); }));
    std::printf("vehicle_reports type_scan_200_vehicles_median_ms %.0f\n", median(scan));
    std::printf("vehicle_reports events_one_vehicle_year_prepared_median_ms %.1f, %d pages\n", median(one),
                rep.prepared().pageCount());
    return 0;
}
