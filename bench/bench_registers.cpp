// The driver register on a company's archive: 500 drivers with a year of card activity each
// (about 16 changes a working day, six working days a week, a download every four weeks).
// Figures: the drivers list opened (query and first page), sorted again by the next download,
// the register window opened as the user sees it (list, card details and the first driver's
// calendar), and the calendar of one driver-year. A second archive of 5,000 drivers without
// activity shows the list of a large company. Medians of several rounds; one figure per line.
// Goals on this machine: register under 300 ms, calendar of a driver-year under 100 ms.
//
// The archives are built once, with bulk inserts, in the folder of this program and reused by
// later runs (delete them to build them again).

#include "archive/ArchiveCreator.h"
#include "archive/Tdm.h"
#include "archive/TUser.h"
#include "core/Clock.h"
#include "core/Interaction.h"
#include "desktop/TdlgDriver.h"
#include "registers/DriverRegister.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr int Rounds = 7;
const TDateTime FirstDay = TDateTime::fromDate(2024, 1, 1);
const TDateTime Today = TDateTime::fromDateTime(2024, 12, 31, 18, 0);

QString ident(int n) { return QStringLiteral("I%1").arg(n, 13, 10, QChar(u'0')); }

// Median wall-clock milliseconds; cpu gets the median processor time of this process (the
// machine is shared: the wall clock also counts other programs' turns).
double medianMs(int rounds, const std::function<void()> &f, double *cpu = nullptr)
{
    std::vector<double> ms, cpuMs;
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = SteadyClock::now();
        const std::clock_t c0 = std::clock();
        f();
        cpuMs.push_back(double(std::clock() - c0) * 1000.0 / CLOCKS_PER_SEC);
        ms.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    std::sort(cpuMs.begin(), cpuMs.end());
    if (cpu)
        *cpu = cpuMs[cpuMs.size() / 2];
    return ms[ms.size() / 2];
}

// Minutes of the day and activities of a working day: a shift of driving, work, availability
// and breaks, shifted a little from day to day.
std::vector<std::pair<int, int>> workingDay(int day)
{
    const int start = 270 + (day * 37) % 90;
    const int steps[][2] = {{0, 2},   {25, 3},  {130, 0}, {175, 3},  {300, 2},  {330, 1},  {360, 3},  {390, 0},
                            {392, 3}, {480, 0}, {525, 3}, {600, 2},  {640, 1},  {660, 3},  {720, 2},  {750, 0}};
    std::vector<std::pair<int, int>> out{{0, 0}};
    for (const auto &s : steps)
        out.emplace_back(start + s[0], s[1]);
    return out;
}

void buildArchive(const QString &path, int drivers, int withActivity)
{
    const QString building = path + QStringLiteral(".building");
    QFile::remove(building);
    ArchiveCreator::create(building);
    {
        Tdm tdm;
        tdm.openArchive(building);
        tdm.Database1().setForcedWrites(false);
        auto drv = tdm.creaQuery(QStringLiteral(
            "INSERT INTO DRIVERS (FIRST_NAME, SURNAME, DRIVER_IDENTIFICATION, ULTIMO_DOWNLOAD, OSSERVAZIONI) "
            "VALUES (:F, :S, :I, :U, :O) RETURNING DRIVERS_ID"));
        auto card = tdm.creaQuery(QStringLiteral(
            "INSERT INTO DRIVERS_CARD (DRIVERS_ID, CARD_NUMBER, DRIVING_LICENCE_NUMBER, CARD_ISSUING_STATE, CARD_VALIDITY_EXPIRE) "
            "VALUES (:ID, :N, :L, 26, :E)"));
        auto act = tdm.creaQuery(QStringLiteral("INSERT INTO DRIVER_ACT (DRIVERS_ID, SHORT_DATE, FULL_DATE, S, C, P, A, T) "
                                                "VALUES (:ID, :D, :F, 0, 0, 0, :A, :T)"));
        auto down = tdm.creaQuery(QStringLiteral("INSERT INTO DOWNLOAD_INFO (DRIVERS_ID, CD_CARD_NUMBER, DOWNLOAD_DATETIME, "
                                                 "FNAME_SRC, DOWNLOAD_STATE) VALUES (:ID, :N, :T, :F, 0)"));
        static const char *const surnames[] = {"Rossi", "Russo", "Ferrari", "Esposito", "Bianchi", "Romano", "Colombo",
                                               "Ricci", "Marino", "Greco", "Bruno", "Gallo", "Conti", "De Luca"};
        static const char *const names[] = {"Marco", "Luca", "Giulia", "Paolo", "Sara", "Andrea", "Elena", "Davide"};
        int rows = 0;
        for (int n = 1; n <= drivers; ++n) {
            drv->setText(QStringLiteral("F"), QLatin1String(names[n % 8]));
            drv->setText(QStringLiteral("S"), QStringLiteral("%1 %2").arg(QLatin1String(surnames[n % 14])).arg(n));
            drv->setText(QStringLiteral("I"), ident(n));
            drv->setTimestamp(QStringLiteral("U"), Today.addDays(-(n % 35)));
            if (n % 5 == 0)
                drv->setText(QStringLiteral("O"), QStringLiteral("Turno %1").arg(n % 3));
            else
                drv->setNull(QStringLiteral("O"));
            drv->execute();
            const int id = drv->asInt(0);
            card->setInt(QStringLiteral("ID"), id);
            card->setText(QStringLiteral("N"), ident(n) + QStringLiteral("01"));
            card->setText(QStringLiteral("L"), QStringLiteral("PA%1").arg(n, 7, 10, QChar(u'0')));
            card->setDate(QStringLiteral("E"), TDateTime::fromDate(2028, 1 + n % 12, 1));
            card->execute();
            if (n > withActivity)
                continue;
            for (int day = 0; day < 366; ++day) {
                const TDateTime d = FirstDay.addDays(day);
                const auto changes = d.isoDayOfWeek() == 7 ? std::vector<std::pair<int, int>>{{0, 0}} : workingDay(day + n);
                for (const auto &[minute, a] : changes) {
                    act->setInt(QStringLiteral("ID"), id);
                    act->setDate(QStringLiteral("D"), d);
                    act->setTimestamp(QStringLiteral("F"), d.addSecs(int64_t(minute) * 60));
                    act->setInt(QStringLiteral("A"), a);
                    act->setInt(QStringLiteral("T"), minute);
                    act->execute();
                    if (++rows % 50000 == 0)
                        tdm.Transaction1().commitRetaining();
                }
                if (day % 28 == 27) {
                    down->setInt(QStringLiteral("ID"), id);
                    down->setText(QStringLiteral("N"), ident(n) + QStringLiteral("01"));
                    down->setTimestamp(QStringLiteral("T"), d.addSecs(17 * 3600));
                    down->setText(QStringLiteral("F"), QStringLiteral("C_%1_%2.DDD").arg(n).arg(day));
                    down->execute();
                }
            }
        }
        tdm.Transaction1().commitRetaining();
        std::printf("archive built: %d drivers, %d activity changes\n", drivers, rows);
        tdm.DataModuleDestroy();
    }
    QFile::rename(building, path);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScriptedInteraction ui;
    ScopedInteraction scoped(&ui);
    FixedClock clock(Today, Today);
    ScopedClock fixed(&clock);

    const QString dir = QCoreApplication::applicationDirPath();
    const QString company = dir + QStringLiteral("/bench_registers_500.fdb");
    const QString large = dir + QStringLiteral("/bench_registers_5000.fdb");
    if (!QFile::exists(company))
        buildArchive(company, 500, 500);
    if (!QFile::exists(large))
        buildArchive(large, 5000, 0);

    auto figures = [&](const QString &path, int drivers, bool withDialog) {
        Tdm tdm;
        tdm.openArchive(path);
        tdm.LoadSettings();
        ActiveUser.FusoOrario = 1;
        ActiveUser.oraLegaleAbilitata = true;
        GridModel list(DriverRegister::driversQuery(), DriverRegister::driversColumns());
        list.setCheckable(true);
        double openCpu = 0, allCpu = 0, sortedCpu = 0, windowCpu = 0, calendarCpu = 0;
        const double open = medianMs(Rounds, [&] { list.refresh(); }, &openCpu);
        const double all = medianMs(
            Rounds,
            [&] {
                list.refresh();
                list.fetchAll();
            },
            &allCpu);
        list.setSortMarker(list.columnOfField(QStringLiteral("PROSSIMO_DOWNLOAD")), GridModel::Sort::Down);
        double sortedFirstCpu = 0;
        const double sortedFirst = medianMs(Rounds, [&] { list.refresh(); }, &sortedFirstCpu);
        std::printf("registers: drivers list of %d drivers sorted by next download (first page): %.1f ms (cpu %.1f ms)\n", drivers,
                    sortedFirst, sortedFirstCpu);
        const double sorted = medianMs(
            Rounds,
            [&] {
                list.refresh();
                list.fetchAll();
            },
            &sortedCpu);
        std::printf("registers: drivers list of %d drivers opened (first page of %d rows): %.1f ms (cpu %.1f ms)\n", drivers,
                    std::min(drivers, 500), open, openCpu);
        std::printf("registers: drivers list of %d drivers read whole: %.1f ms (cpu %.1f ms)\n", drivers, all, allCpu);
        std::printf("registers: drivers list of %d drivers sorted by next download and read whole: %.1f ms (cpu %.1f ms)\n",
                    drivers, sorted, sortedCpu);
        if (!withDialog) {
            tdm.DataModuleDestroy();
            return;
        }
        // The window as the user opens it: list, card details and the first driver's year.
        const double window = medianMs(
            Rounds,
            [&] {
                TdlgDriver dlg;
                dlg.FormShow();
            },
            &windowCpu);
        std::printf("registers: register window opened on %d drivers with the first calendar (goal < 300 ms): %.1f ms (cpu %.1f ms)\n",
                    drivers, window, windowCpu);
        CalendarGrid grid;
        int n = 0;
        const double calendar = medianMs(
            Rounds * 3,
            [&] {
                ++n;
                DriverRegister::buildAttivita(grid, int(list.keyOfRow(n)), list.text(n, QStringLiteral("DRIVER_IDENTIFICATION")),
                                              {true, FirstDay, Today}, Today);
            },
            &calendarCpu);
        std::printf("registers: calendar of a driver-year, %d months (goal < 100 ms): %.1f ms (cpu %.1f ms)\n", grid.stMonths(),
                    calendar, calendarCpu);
        tdm.DataModuleDestroy();
    };
    figures(company, 500, true);
    figures(large, 5000, false);
    return 0;
}
