// The cross-checks on a fleet archive: 200 vehicles and 500 drivers over a year, each vehicle with
// two card insertions a working day (about 125,000), each driver with a vehicle used a working
// day (about 125,000); about 3 % of the insertions are of cards not the company's and about 3 %
// of the uses are of vehicles not the company's. The archive is built once with bulk inserts and
// kept beside this program (delete it to build it again). Figures: each check over every vehicle
// and every driver for the year as the user waits for it (the rows, the report laid out, the PDF
// written), and both together (goal < 2 s). One figure per line.

#include "BenchSupport.h"
#include "archive/ArchiveCreator.h"
#include "archive/Tdm.h"
#include "core/AppPaths.h"
#include "core/Clock.h"
#include "core/Interaction.h"
#include "reports/PagePainter.h"
#include "reports/ReportEngine.h"
#include "reports/VerificheIncrociate.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <random>

namespace {

constexpr int Vehicles = 200;
constexpr int Drivers = 500;
constexpr int Runs = 5;
// Bumped whenever the synthetic archive changes, so an old copy is not reused.
const char *const ArchiveName = "verifiche-200-500-v1.fdb";
const TDateTime Today = TDateTime::fromDateTime(2025, 1, 10, 12, 0);
const TDateTime FirstDay = TDateTime::fromDate(2024, 1, 1);

QString vrnOf(int v) { return QStringLiteral("VR%1CK").arg(v, 3, 10, QChar(u'0')); }
QString cardOf(int d) { return QStringLiteral("I%1").arg(3000000000000LL + d, 13, 10, QChar(u'0')) + QStringLiteral("01"); }

void write()
{
    auto driver = dm->creaQuery(QStringLiteral(
        "INSERT INTO DRIVERS (DRIVERS_ID, FIRST_NAME, SURNAME, DRIVER_IDENTIFICATION, ULTIMO_DOWNLOAD) VALUES (:ID, :F, :S, :I, :U)"));
    auto card = dm->creaQuery(QStringLiteral(
        "INSERT INTO DRIVERS_CARD (DRIVERS_ID, CARD_NUMBER, CARD_VALIDITY_EXPIRE) VALUES (:ID, :C, '2029-01-01')"));
    auto vehicle = dm->creaQuery(QStringLiteral(
        "INSERT INTO VEHICLES (VEHICLES_ID, VEHICLE_IDENTIFICATION_NUMBER, VEHICLE_REGISTRATION_NATION, "
        "VEHICLE_REGISTRATION_NUMBER, ULTIMO_DOWNLOAD) VALUES (:ID, :VIN, 26, :VRN, :U)"));
    auto iw = dm->creaQuery(QStringLiteral(
        "INSERT INTO VEHICLE_CARD_IW_DATA (VRN, HOLDER_SURNAME, HOLDER_FIRST_NAME, FULL_CARD_NUMBER, CARD_INSERTION_TIME, "
        "CARD_WITHDRAWAL_TIME, CARD_SLOT_NUMBER) VALUES (:VRN, :S, :F, :C, :I, :W, 0)"));
    auto used = dm->creaQuery(QStringLiteral(
        "INSERT INTO DRIVER_USEDVEHICLES (CARD_NUMBER, ODOMETER_BEGIN, ODOMETER_END, FIRST_USE, LAST_USE, VIN, DRIVERS_ID) "
        "VALUES (:C, 1000, 1300, :F, :L, :V, :D)"));
    std::mt19937 rng(2024);
    auto uni = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    for (int d = 1; d <= Drivers; ++d) {
        driver->setInt(QStringLiteral("ID"), d).setText(QStringLiteral("F"), QStringLiteral("NOME%1").arg(d));
        driver->setText(QStringLiteral("S"), QStringLiteral("COGNOME%1").arg(d, 3, 10, QChar(u'0')));
        driver->setText(QStringLiteral("I"), cardOf(d).left(14)).setTimestamp(QStringLiteral("U"), Today.addDays(-uni(1, 40)));
        driver->execute();
        card->setInt(QStringLiteral("ID"), d).setText(QStringLiteral("C"), cardOf(d));
        card->execute();
    }
    for (int v = 1; v <= Vehicles; ++v) {
        vehicle->setInt(QStringLiteral("ID"), v).setText(QStringLiteral("VIN"), QStringLiteral("ZBENCHVERIFICA%1").arg(v, 3, 10, QChar(u'0')));
        vehicle->setText(QStringLiteral("VRN"), vrnOf(v)).setTimestamp(QStringLiteral("U"), Today.addDays(-uni(1, 120)));
        vehicle->execute();
    }
    for (int day = 0; day < 366; ++day) {
        const TDateTime d0 = FirstDay.addDays(day);
        if (d0.dayOfWeek() == 1) // Sunday
            continue;
        // Two shifts on every vehicle, by the company's drivers or, now and then, by someone else.
        for (int v = 1; v <= Vehicles; ++v) {
            for (int shift = 0; shift < 2; ++shift) {
                const bool foreign = uni(0, 99) < 3;
                const int d = foreign ? 0 : 1 + (v * 2 + shift + day) % Drivers;
                const TDateTime in = d0.addSecs(int64_t(shift == 0 ? 5 * 60 + uni(0, 60) : 13 * 60 + uni(0, 60)) * 60);
                iw->setText(QStringLiteral("VRN"), vrnOf(v));
                iw->setText(QStringLiteral("S"), foreign ? QStringLiteral("ESTERNO") : QStringLiteral("COGNOME%1").arg(d, 3, 10, QChar(u'0')));
                iw->setText(QStringLiteral("F"), QStringLiteral("NOME"));
                iw->setText(QStringLiteral("C"), foreign ? QStringLiteral("I9%1").arg(uni(0, 99999), 14, 10, QChar(u'0')) : cardOf(d));
                iw->setTimestamp(QStringLiteral("I"), in).setTimestamp(QStringLiteral("W"), in.addSecs(7 * 3600));
                iw->execute();
            }
        }
        // Each driver on one vehicle a working day: mostly the company's, now and then a hired one.
        for (int d = 1; d <= Drivers; ++d) {
            if ((d + day) % 5 == 0) // a day off
                continue;
            const QString vrn = uni(0, 99) < 3 ? QStringLiteral("NL%1XX").arg(uni(0, 999), 3, 10, QChar(u'0')) : vrnOf(1 + (d + day) % Vehicles);
            const TDateTime first = d0.addSecs(int64_t(6 * 60 + uni(0, 120)) * 60);
            used->setText(QStringLiteral("C"), cardOf(d)).setTimestamp(QStringLiteral("F"), first);
            used->setTimestamp(QStringLiteral("L"), first.addSecs(8 * 3600)).setText(QStringLiteral("V"), vrn).setInt(QStringLiteral("D"), d);
            used->execute();
        }
        dm->Transaction1().commitRetaining();
    }
}

// Makes sure the kept archive is there and complete, building it when it is not.
bool ensureFleet(const QString &path)
{
    if (QFile::exists(path)) {
        bool complete = false;
        try {
            Tdm check;
            check.openArchive(path);
            complete = VerificheIncrociate::allVehicles().size() == Vehicles && VerificheIncrociate::allDrivers().size() == Drivers;
            check.DataModuleDestroy();
        } catch (const DbError &) {
        }
        if (complete) {
            std::printf("verifiche archive reused\n");
            return true;
        }
        QFile::remove(path);
    }
    const QString building = path + QStringLiteral(".building");
    QFile::remove(building);
    try {
        ArchiveCreator::create(building);
        Tdm builder;
        builder.openArchive(building);
        builder.Database1().setForcedWrites(false);
        builder.LoadSettings();
        const double ms = timedMs(write);
        std::printf("verifiche archive built_s %.1f\n", ms / 1000.0);
        builder.DataModuleDestroy();
    } catch (const DbError &e) {
        std::printf("verifiche failed to build the archive: %s\n", qPrintable(e.message()));
        return false;
    }
    if (!QFile::rename(building, path)) {
        std::printf("verifiche failed to keep the archive at %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ScriptedInteraction ui;
    ScopedInteraction scoped(&ui);
    FixedClock clock(Today);
    ScopedClock useClock(&clock);
    setWorkdir(QCoreApplication::applicationDirPath());
    const QString path = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QLatin1String(ArchiveName));
    if (!ensureFleet(path))
        return 1;
    Tdm tdm;
    VerificheInput in;
    try {
        tdm.openArchive(path);
        tdm.LoadSettings();
        ActiveUser.FusoOrario = 1;
        ActiveUser.oraLegaleAbilitata = true;
        in = {VerificheIncrociate::allVehicles(), VerificheIncrociate::allDrivers(), FirstDay, TDateTime::fromDate(2025, 1, 1)};
    } catch (const DbError &e) {
        std::printf("verifiche failed to open the archive: %s\n", qPrintable(e.message()));
        return 1;
    }
    QTemporaryDir out;
    ReportEngine &rep = frxRep1();
    int rows1 = 0, rows2 = 0, pages1 = 0, pages2 = 0;
    bool ok = true;
    // A check as the dialog runs it: the rows, the report laid out, the PDF the viewer opens.
    auto check = [&](bool veicoliConducenti, int &rows, int &pages) {
        VerificheIncrociate v;
        rows = veicoliConducenti ? v.veicoliConducenti(in) : v.conducentiVeicoli(in);
        ok = ok && (veicoliConducenti ? v.reportVerifiche1(in.al, in.dal, rep) : v.reportVerifiche2(in.al, in.dal, rep));
        ok = ok && writeReportPdf(rep, out.filePath(QStringLiteral("verifica.pdf")));
        pages = rep.prepared().pageCount();
        rep.clearDatasets();
    };
    std::vector<double> first, second, both, rowsOnly;
    try {
        for (int run = 0; run < Runs && ok; ++run) {
            const double a = timedMs([&] { check(true, rows1, pages1); });
            const double b = timedMs([&] { check(false, rows2, pages2); });
            first.push_back(a);
            second.push_back(b);
            both.push_back(a + b);
            rowsOnly.push_back(timedMs([&] {
                VerificheIncrociate v;
                v.veicoliConducenti(in);
                v.conducentiVeicoli(in);
            }));
        }
    } catch (const DbError &e) {
        std::printf("verifiche failed: %s\n", qPrintable(e.message()));
        return 1;
    }
    if (!ok) {
        std::printf("verifiche failed: %s\n", qPrintable(rep.lastError()));
        return 1;
    }
    std::printf("verifiche vehicles %d drivers %d\n", int(in.vehicles.size()), int(in.drivers.size()));
    std::printf("verifiche veicoli_conducenti rows %d pages %d\n", rows1, pages1);
    std::printf("verifiche conducenti_veicoli rows %d pages %d\n", rows2, pages2);
    std::printf("verifiche veicoli_conducenti_median_ms %.1f\n", median(first));
    std::printf("verifiche conducenti_veicoli_median_ms %.1f\n", median(second));
    std::printf("verifiche both_checks_rows_only_median_ms %.1f\n", median(rowsOnly));
    std::printf("verifiche both_checks_with_pdf_median_ms %.1f (goal < 2000)\n", median(both));
    return 0;
}
