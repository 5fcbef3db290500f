// "Storico dei download" on a long log: 100,000 rows (four card downloads in five, refused files
// among them), as an office gathers in years. Figures: the window opened as the main window
// opens it (list newest first, first page, shown), a title click sorting by each sortable column
// either way, a filter typed in "Cognome", and the whole log read as `cronarca history` reads
// it. Medians of several rounds; one figure per line. Goal: open and sort without a visible
// wait, under 300 ms.
//
// The archive is built once, with bulk inserts, in the folder of this program and reused by
// later runs (delete it to build it again).

#include "BenchSupport.h"

#include "archive/ArchiveCreator.h"
#include "archive/DownloadLog.h"
#include "archive/TUser.h"
#include "archive/Tdm.h"
#include "core/Interaction.h"
#include "desktop/TDataGrid.h"
#include "desktop/TdlgDownloadHistory.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>

#include <cstdio>
#include <functional>

namespace {

// The archive's file name in main spells out this same number, and a file already there is used
// without its rows being counted, so a new value here needs a new name there too.
constexpr int Rows = 100000;
constexpr int Rounds = 7;

// Runs f the given number of times and returns the median wall time. The median CPU time goes to
// cpu unless that is null. Whatever f changes in captured objects carries over to the next round,
// so f must bring back its own starting state if the rounds are to be alike.
double medianMs(int rounds, const std::function<void()> &f, double *cpu = nullptr)
{
    std::vector<double> wall, cpuMs;
    for (int i = 0; i < rounds; ++i)
        wall.push_back(timedMs(f, &cpuMs));
    if (cpu)
        *cpu = median(cpuMs);
    return median(wall);
}

void buildArchive(const QString &path)
{
    // The rows go into a file under a temporary name, which gets its real name only at the end. A
    // build broken off halfway therefore never passes the existence test in main, and its leftover
    // is removed by the next build.
    const QString building = path + QStringLiteral(".building");
    QFile::remove(building);
    ArchiveCreator::create(building);
    Tdm tdm;
    tdm.openArchive(building);
    tdm.Database1().setForcedWrites(false);
    // One statement serves the card rows and another the vehicle rows. Both are reused with new
    // values, so each branch of the loop must set every parameter of its statement, or a row would
    // risk keeping a value of the row before.
    auto card = tdm.creaQuery(QStringLiteral(
        "INSERT INTO DOWNLOAD_INFO (FNAME_SRC, FNAME_DST, FILE_HASH, UTENTI_ID, OP_DATE, DOWNLOAD_DATETIME, CD_CARD_NUMBER, "
        "CD_FIRST_NAME, CD_SURNAME, CD_ACT_BEGIN, CD_ACT_END, DOWNLOAD_STATE, CHK_FIRMA_DISABLED) "
        "VALUES (:SRC, :DST, :HASH, 1, :OP, :DL, :CARD, :FIRST, :SUR, :B, :E, :STATE, 0)"));
    auto vu = tdm.creaQuery(QStringLiteral(
        "INSERT INTO DOWNLOAD_INFO (FNAME_SRC, FNAME_DST, FILE_HASH, UTENTI_ID, OP_DATE, DOWNLOAD_DATETIME, VU_VRN, VU_VIN, "
        "VU_ACT_BEGIN, VU_ACT_END, VU_OVERVIEW, VU_ACTIVITIES, VU_EVENTS_FAULTS, VU_DETAILED_SPEED, VU_TECHNICAL_DATA, "
        "DOWNLOAD_STATE, CHK_FIRMA_DISABLED) "
        "VALUES (:SRC, :DST, :HASH, 1, :OP, :DL, :VRN, :VIN, :B, :E, 1, 30, 1, 1, 1, :STATE, 0)"));
    static const char *const surnames[] = {"ROSSI", "RUSSO", "FERRARI", "ESPOSITO", "BIANCHI", "ROMANO", "COLOMBO",
                                           "RICCI", "MARINO", "GRECO", "BRUNO", "GALLO", "CONTI", "DE LUCA"};
    static const char *const names[] = {"MARCO", "LUCA", "GIULIA", "PAOLO", "SARA", "ANDREA", "ELENA", "DAVIDE"};
    const TDateTime first = TDateTime::fromDateTime(2014, 1, 7, 8, 0);
    for (int i = 0; i < Rows; ++i) {
        // About 27 downloads a day over ten years.
        const TDateTime op = first.addSecs(int64_t(i) * 3150);
        const TDateTime day = op.date();
        // The first matching test wins. Row 57 gets 200 although it also divides by 3, row 3 gets
        // 300 for the same reason, row 6 gets 201 and row 1 gets 0.
        const int state = i % 50 == 7 ? 200 : i % 97 == 3 ? 300 : i % 3 == 0 ? 201 : 0;
        // The row number as 40 hexadecimal digits, padded with zeros, gives every row a different
        // value: row 255 ends in 00FF.
        const QString hash = QStringLiteral("%1").arg(i, 40, 16, QChar(u'0')).toUpper();
        if (i % 5 != 4) {
            // 600 is a multiple of 5, so the rows left to vehicles always take the same driver
            // numbers away. 480 different drivers remain: 0 to 3, 5 to 8 and so on.
            const int driver = i % 600;
            const QString surname = QStringLiteral("%1 %2").arg(QLatin1String(surnames[driver % 14])).arg(driver);
            // The replacement runs over the finished name, so the space inside a surname goes as
            // well: driver 13 on the first day gives C_20140107_DE_LUCA_13.DDD.
            const QString file = QStringLiteral("C_%1_%2.DDD").arg(op.toIso().left(10).remove(u'-')).arg(surname).replace(u' ', u'_');
            card->setText(QStringLiteral("SRC"), QStringLiteral("/home/ufficio/scarichi/carte/") + file);
            card->setText(QStringLiteral("DST"), QStringLiteral("/home/ufficio/backup/Conducenti/%1/%2").arg(surname, file));
            card->setText(QStringLiteral("HASH"), hash);
            card->setTimestamp(QStringLiteral("OP"), op);
            card->setTimestamp(QStringLiteral("DL"), op.addSecs(-1800));
            // The closing 01 is appended separately because arg() would read "%101" as the
            // two-digit marker %10.
            card->setText(QStringLiteral("CARD"), QStringLiteral("I1%1").arg(driver, 13, 10, QChar(u'0')) + QStringLiteral("01"));
            card->setText(QStringLiteral("FIRST"), QLatin1String(names[driver % 8]));
            card->setText(QStringLiteral("SUR"), surname);
            card->setTimestamp(QStringLiteral("B"), day.addDays(-28));
            card->setTimestamp(QStringLiteral("E"), day);
            card->setInt(QStringLiteral("STATE"), state);
            card->execute();
        } else {
            // Only rows with i % 5 == 4 come here and 150 is a multiple of 5, so 30 different
            // vehicles occur: 4, 9, up to 149. Adding 100 keeps the plate number at three digits,
            // AB104CD to AB249CD.
            const int vehicle = i % 150;
            const QString vrn = QStringLiteral("AB%1CD").arg(100 + vehicle);
            const QString file = QStringLiteral("M_%1_%2.DDD").arg(op.toIso().left(10).remove(u'-'), vrn);
            vu->setText(QStringLiteral("SRC"), QStringLiteral("/home/ufficio/scarichi/veicoli/") + file);
            vu->setText(QStringLiteral("DST"), QStringLiteral("/home/ufficio/backup/Veicoli/%1/%2").arg(vrn, file));
            vu->setText(QStringLiteral("HASH"), hash);
            vu->setTimestamp(QStringLiteral("OP"), op);
            vu->setTimestamp(QStringLiteral("DL"), op.addSecs(-1800));
            vu->setText(QStringLiteral("VRN"), vrn);
            vu->setText(QStringLiteral("VIN"), QStringLiteral("WDB9634031L%1").arg(vehicle, 6, 10, QChar(u'0')));
            vu->setTimestamp(QStringLiteral("B"), day.addDays(-90));
            vu->setTimestamp(QStringLiteral("E"), day);
            vu->setInt(QStringLiteral("STATE"), state);
            vu->execute();
        }
        // Commits after rows 19,999, 39,999 and so on. With 100,000 rows the last of these already
        // covers everything; the commit after the loop matters when Rows is not a multiple of
        // 20,000.
        if (i % 20000 == 19999)
            tdm.Transaction1().commitRetaining();
    }
    tdm.Transaction1().commitRetaining();
    // The archive is closed before the rename, so the final name only ever appears on a finished
    // file.
    tdm.DataModuleDestroy();
    QFile::rename(building, path);
    std::printf("archive built: %d download log rows\n", Rows);
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication is constructed, since that is when Qt chooses its platform. A
    // value already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScriptedInteraction ui;
    ScopedInteraction scoped(&ui);
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_history_100000.fdb");
    if (!QFile::exists(path))
        buildArchive(path);
    Tdm tdm;
    tdm.openArchive(path);
    tdm.LoadSettings();
    // Set after LoadSettings, so these two values hold whatever the settings contain.
    ActiveUser.FusoOrario = 1;
    ActiveUser.oraLegaleAbilitata = true;

    double cpu = 0;
    // Each round builds a new window and destroys it again, and both are timed. No event loop runs
    // here, so processEvents is what delivers the pending events, painting included, within the
    // measured time.
    const double open = medianMs(
        Rounds,
        [] {
            TdlgDownloadHistory dlg;
            dlg.setFilter(0);
            dlg.show();
            QApplication::processEvents();
        },
        &cpu);
    std::printf("history: window opened on %d log rows, newest first (goal < 300 ms): %.1f ms (cpu %.1f ms)\n", Rows, open, cpu);

    {
    TdlgDownloadHistory dlg;
    dlg.setFilter(0);
    dlg.show();
    QApplication::processEvents();
    GridModel &m = *dlg.QDownloadInfo;
    double worst = 0;
    QString worstName;
    for (const DownloadLog::Column &c : DownloadLog::columns()) {
        if (!c.sorts)
            continue;
        // The state column is found in the grid under STATE_TEXT, not under the field name that
        // the log's column list gives.
        const int col = m.columnOfField(c.kind == DownloadLog::Column::Kind::State ? QStringLiteral("STATE_TEXT") : c.field);
        // Each round two clicks: up, then down.
        const double both = medianMs(Rounds, [&] {
            dlg.gridDownloadHistory->toggleSort(col, false);
            QApplication::processEvents();
            dlg.gridDownloadHistory->toggleSort(col, false);
            QApplication::processEvents();
        });
        // A round holds two clicks, so half of it is the figure for one: 240 ms a round prints as
        // 120.
        std::printf("history: title click sorting %d rows by %s, either way (goal < 300 ms): %.1f ms\n", Rows,
                    qPrintable(c.field), both / 2);
        if (both / 2 > worst) {
            worst = both / 2;
            worstName = c.field;
        }
    }
    std::printf("history: slowest title click over %d rows (%s, goal < 300 ms): %.1f ms\n", Rows, qPrintable(worstName), worst);

    // Ctrl+click on a second title: an order no index holds, sorted by the engine.
    const int surnameCol = m.columnOfField(QStringLiteral("CD_SURNAME")), nameCol = m.columnOfField(QStringLiteral("CD_FIRST_NAME"));
    const double two = medianMs(3, [&] {
        // Every round starts again from the surname marker alone. Without the reset, the click on
        // the first name would meet the markers left by the previous round.
        m.clearSortMarkers();
        m.setSortMarker(surnameCol, GridModel::Sort::Up);
        dlg.gridDownloadHistory->toggleSort(nameCol, true);
        QApplication::processEvents();
    });
    std::printf("history: %d rows sorted by two titles (surname, then first name; no index): %.1f ms\n", Rows, two);

    m.clearSortMarkers();
    QLineEdit *surname = dlg.gridDownloadHistory->filterEdit(m.columnOfField(QStringLiteral("CD_SURNAME")));
    // Typed in lower case, while the stored surnames are upper case with the driver number behind,
    // such as ROSSI 112. The text is set once, outside the timing; the rounds measure the rebuild.
    surname->setText(QStringLiteral("rossi 1"));
    const double filtered = medianMs(Rounds, [&] {
        dlg.gridDownloadHistory->rebuild();
        QApplication::processEvents();
    });
    std::printf("history: %d rows filtered by surname (%d shown, first page): %.1f ms\n", Rows, m.rowCount(), filtered);
    } // the window and its cursor go before the archive closes

    int read = 0;
    const double whole = medianMs(3, [&] {
        // Reset in each round, so the printed count is that of one pass and not the sum of three.
        // The callback's comparison is true for every row; its purpose is the counting.
        read = 0;
        DownloadLog::each({}, [&](const Statement &) { return ++read > 0; });
    });
    std::printf("history: whole log of %d rows read as `cronarca history` reads it: %.1f ms\n", read, whole);
    tdm.DataModuleDestroy();
    return 0;
}
