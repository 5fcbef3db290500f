/*
 * Supplies the vehicle register with its queries, columns, periods, calendar source and commands,
 * passing the shared work to RegisterWork and the archive writes to dm. Rows selected by
 * vehiclesQuery() come back from the grid as a VehicleRef, from which the deletions, the remarks
 * taken from the company name and the report input work. Registration and chassis number keep
 * their stored form on that path and are trimmed only for display. The functions keep no state
 * between calls apart from constant tables built on first use. The caller owns the grids and the
 * working list, and dm must be set before a command that writes.
 */
#include "registers/VehicleRegister.h"

#include "archive/Tdm.h"
#include "archive/db/Statement.h"
#include "core/Constants.h"
#include "core/Interaction.h"
#include "core/Progress.h"
#include "reports/GuidaSenzaCarta.h"

namespace VehicleRegister {

namespace {
// A value as stored: identifications are matched whole by the services.
QString stored(const GridModel &m, int row, const QString &field) { return fieldValueText(m.value(row, field)); }
} // namespace

GridQuery vehiclesQuery()
{
    GridQuery q;
    // The calibration is joined through the lock's overview, not through the vehicle, so a vehicle
    // without a lock keeps its row but has neither company nor calibration date. The aliases V, CL
    // and VC are used again in the sql and sortKey texts of vehiclesColumns(): rename them in both
    // places.
    q.select = QStringLiteral(
        "select V.*,  CL.COMPANY_NAME, CL.COMPANY_CARD_NUMBER, CL.LOCK_IN_TIME, CL.LOCK_OUT_TIME, VC.NEXT_CALIBRATION_DATE "
        "from VEHICLES V\n"
        "left outer join VEHICLE_COMPANY_LOCKS CL on (CL.VEHICLE_COMPANY_LOCKS_ID = V.VEHICLE_COMPANY_LOCKS_ID)\n"
        "left outer join vehicle_calibration VC on (VC.vehicle_overview_id = CL.vehicle_overview_id)");
    q.where = QStringLiteral("(V.VEHICLES_ID > 0)");
    q.defaultOrder = QStringLiteral("V.VEHICLE_REGISTRATION_NUMBER, V.VEHICLE_IDENTIFICATION_NUMBER");
    // Two vehicles may sort alike, for example by the same company name; the unique id then
    // settles their order.
    q.tieBreak = QStringLiteral("V.VEHICLES_ID");
    q.keyField = QStringLiteral("VEHICLES_ID");
    // These fields are calculated, not selected, so no SQL expression exists for them. That is why
    // vehiclesColumns() gives PROSSIMO_DOWNLOAD a sortKey and no sql.
    RegisterWork::addDownloadDueFields(q, VEHICLES_DOWNLOAD_MAX_DD);
    return q;
}

std::vector<GridColumn> vehiclesColumns()
{
    using F = GridColumn::Filter;
    const QString lock = QStringLiteral("Blocco");
    const QString dateTime = QStringLiteral("dd/mm/yyyy hh:nn");
    return {
        {.field = QStringLiteral("VEHICLE_REGISTRATION_NUMBER"), .title = QStringLiteral("N. Targa"), .filter = F::Contains,
         .sql = QStringLiteral("V.VEHICLE_REGISTRATION_NUMBER"), .width = 100},
        {.field = QStringLiteral("VEHICLE_IDENTIFICATION_NUMBER"), .title = QStringLiteral("N. Telaio"), .filter = F::Contains,
         .sql = QStringLiteral("V.VEHICLE_IDENTIFICATION_NUMBER"), .width = 155},
        {.field = QStringLiteral("ULTIMO_DOWNLOAD"), .title = QStringLiteral("Data ultimo Download"),
         .sql = QStringLiteral("V.ULTIMO_DOWNLOAD"), .format = dateTime, .localTime = true, .width = 150},
        // The next download follows the last one: it sorts by it.
        {.field = QStringLiteral("PROSSIMO_DOWNLOAD"), .title = QStringLiteral("Data prossimo Download"),
         .sortKey = QStringLiteral("V.ULTIMO_DOWNLOAD"), .format = dateTime, .localTime = true, .width = 165},
        {.field = QStringLiteral("NEXT_CALIBRATION_DATE"), .title = QStringLiteral("Data Prossima Calibrazione"),
         .sql = QStringLiteral("VC.NEXT_CALIBRATION_DATE"), .format = QStringLiteral("dd/mm/yyyy"), .width = 185},
        {.field = QStringLiteral("COMPANY_NAME"), .title = QStringLiteral("Impresa"), .band = lock,
         .sql = QStringLiteral("CL.COMPANY_NAME"), .width = 170},
        {.field = QStringLiteral("COMPANY_CARD_NUMBER"), .title = QStringLiteral("Carta Numero"), .band = lock,
         .sql = QStringLiteral("CL.COMPANY_CARD_NUMBER"), .width = 140},
        {.field = QStringLiteral("LOCK_IN_TIME"), .title = QStringLiteral("Data inizio"), .band = lock,
         .sql = QStringLiteral("CL.LOCK_IN_TIME"), .format = dateTime, .localTime = true, .width = 120},
        // The end of the lock is shown but gives no order.
        {.field = QStringLiteral("LOCK_OUT_TIME"), .title = QStringLiteral("Data Fine"), .band = lock,
         .sql = QStringLiteral("CL.LOCK_OUT_TIME"), .sortKey = QStringLiteral("-"), .format = dateTime, .localTime = true,
         .width = 120},
        // Vehicles without remarks come first going up and last going down.
        {.field = QStringLiteral("OSSERVAZIONI"), .title = QStringLiteral("Osservazioni"), .filter = F::StartsWith,
         .sql = QStringLiteral("V.OSSERVAZIONI"), .sortKey = QStringLiteral("V.OSSERVAZIONI NULLS FIRST"),
         .blankMeansEmpty = true, .width = 200, .sortKeyDown = QStringLiteral("V.OSSERVAZIONI DESC NULLS LAST")},
    };
}

// Starts from a copy of the register's columns, so a column added there also appears in the
// reports. The changes below find their column by field name; a field renamed in vehiclesColumns()
// would lose its change without any error.
std::vector<GridColumn> reportsColumns()
{
    std::vector<GridColumn> columns = vehiclesColumns();
    for (GridColumn &c : columns) {
        c.band.clear();
        // The two prefixes catch COMPANY_NAME, COMPANY_CARD_NUMBER, LOCK_IN_TIME and
        // LOCK_OUT_TIME. A new field beginning with either prefix would lose its ordering here
        // too.
        if (c.field == u"PROSSIMO_DOWNLOAD" || c.field.startsWith(u"COMPANY_") || c.field.startsWith(u"LOCK_"))
            c.sortKey = QStringLiteral("-");
        if (c.field == u"NEXT_CALIBRATION_DATE")
            c.title = QStringLiteral("Data prossima Calibrazione");
        if (c.field == u"LOCK_IN_TIME")
            c.title = QStringLiteral("Data Inizio");
    }
    return columns;
}

namespace {
TDateTime timeOf(const GridModel &m, int row, const QString &field)
{
    const FieldValue v = m.value(row, field);
    // A value that holds something other than a date, such as a null, gives a default TDateTime;
    // std::get would throw instead.
    const TDateTime *t = std::get_if<TDateTime>(&v);
    return t ? *t : TDateTime();
}
} // namespace

// The row must be a listed one: vehicleAt() checks its range, but the remarks and the dates are
// read from the same row without a check here.
VehicleReportInput reportInput(const GridModel &vehicles, int row)
{
    VehicleReportInput in;
    const VehicleRef v = vehicleAt(vehicles, row);
    in.vehicleId = v.id;
    // Registration and chassis number are passed on untrimmed because they serve to find records,
    // while the company name and the remarks are plain text and lose their outer blanks.
    in.vrn = v.vrn;
    in.vin = v.vin;
    in.companyName = v.companyName.trimmed();
    in.osservazioni = stored(vehicles, row, QStringLiteral("OSSERVAZIONI")).trimmed();
    in.lockIn = timeOf(vehicles, row, QStringLiteral("LOCK_IN_TIME"));
    in.lockOut = timeOf(vehicles, row, QStringLiteral("LOCK_OUT_TIME"));
    in.nextCalibration = timeOf(vehicles, row, QStringLiteral("NEXT_CALIBRATION_DATE"));
    return in;
}

QColor downloadDueColor(const MemTable &rows, int row)
{
    return RegisterWork::downloadDueColor(rows, row, DownloadDue::Vehicles);
}

// Periods still running (SETT, MESE, ANNO) end today, not at the end of the week, month or year;
// those ending in P are the complete previous ones. The time of day is dropped first, so both
// bounds are whole dates.
void getOppure(const QString &key, TDateTime &eDal, TDateTime &eAl, TDateTime today)
{
    const TDateTime t = today.date();
    const int y = t.year(), m = t.month();
    // dayOfWeek() counts from Sunday = 1.
    const TDateTime sunday = t.addDays(1 - t.dayOfWeek());
    if (key == u"OGGI") {
        eDal = eAl = t;
    } else if (key == u"IERI") {
        eDal = eAl = t.addDays(-1);
    } else if (key == u"SETT") {
        // On a Wednesday dayOfWeek() is 4, so sunday lies 1 - 4 = -3 days away; on a Sunday the
        // shift is 0 and the period is that single day.
        eDal = sunday;
        eAl = t;
    } else if (key == u"SETTP") {
        // With today on Wednesday the 15th, sunday is the 12th, and the previous week runs from
        // the 5th to Saturday the 11th.
        eDal = sunday.addDays(-7);
        eAl = eDal.addDays(6);
    } else if (key == u"MESE") {
        eDal = TDateTime::fromDate(y, m, 1);
        eAl = t;
    } else if (key == u"MESEP") {
        // January has to step back into the year before: from January 2024 this gives December
        // 2023. The last day comes from daysInMonth(), so a February in a leap year ends on the
        // 29th.
        const int py = m == 1 ? y - 1 : y, pm = m == 1 ? 12 : m - 1;
        eDal = TDateTime::fromDate(py, pm, 1);
        eAl = TDateTime::fromDate(py, pm, TDateTime::daysInMonth(py, pm));
    } else if (key == u"ANNO") {
        eDal = TDateTime::fromDate(y, 1, 1);
        eAl = t;
    } else if (key == u"ANNOP") {
        eDal = TDateTime::fromDate(y - 1, 1, 1);
        eAl = TDateTime::fromDate(y - 1, 12, 31);
    }
}

const std::vector<std::pair<QString, QString>> &periodEntries()
{
    // Copied once from the shared list, which must hold at least eight entries, or the end
    // iterator would run past it. The order there matters: an entry inserted among the first eight
    // pushes the last one out of this register.
    static const std::vector<std::pair<QString, QString>> entries(RegisterWork::periodEntries().begin(),
                                                                  RegisterWork::periodEntries().begin() + 8);
    return entries;
}

GridQuery downloadsQuery()
{
    GridQuery q;
    q.select = QStringLiteral("SELECT DOWNLOAD_INFO_ID, DOWNLOAD_DATETIME, VU_ACT_BEGIN, VU_ACT_END, FNAME_SRC, FNAME_DST "
                              "FROM DOWNLOAD_INFO");
    // summarySource() uses the same condition for the calendar's download days. Change both
    // together, or the list and the calendar will disagree about a vehicle's downloads.
    q.where = QStringLiteral("VU_VRN IS NOT NULL AND VU_VIN IS NOT NULL AND VU_VRN = CAST(:VRN AS VARCHAR(20)) "
                             "AND VU_VIN = CAST(:VIN AS VARCHAR(20))");
    q.defaultOrder = QStringLiteral("DOWNLOAD_DATETIME");
    q.tieBreak = QStringLiteral("DOWNLOAD_INFO_ID");
    q.keyField = QStringLiteral("DOWNLOAD_INFO_ID");
    // The names must match :VRN and :VIN in the condition above; the values are placeholders for
    // the vehicle chosen later.
    q.params = {{QStringLiteral("VRN"), QString()}, {QStringLiteral("VIN"), QString()}};
    RegisterWork::addSourceFileNameField(q);
    return q;
}

std::vector<GridColumn> downloadsColumns()
{
    return RegisterWork::downloadsColumns(QStringLiteral("VU_ACT_BEGIN"), QStringLiteral("VU_ACT_END"));
}

RegisterWork::SummarySource summarySource(const QString &vrn, const QString &vin)
{
    RegisterWork::SummarySource s;
    s.activityTable = QStringLiteral("VEHICLE_ACT");
    s.activityWhere = QStringLiteral("(VRN = CAST(:VRN AS VARCHAR(20)))");
    s.downloadsWhere = QStringLiteral("VU_VRN IS NOT NULL AND VU_VIN IS NOT NULL AND VU_VRN = CAST(:VRN AS VARCHAR(20)) "
                                      "AND VU_VIN = CAST(:VIN AS VARCHAR(20))");
    // The strings are captured by value because the returned source outlives this call and its
    // reference parameters. Only VRN is bound here, as the activity condition has no other
    // parameter.
    s.bindActivity = [vrn](Statement &q) { q.setText(QStringLiteral("VRN"), vrn); };
    s.bindDownloads = [vrn, vin](Statement &q) {
        q.setText(QStringLiteral("VRN"), vrn);
        q.setText(QStringLiteral("VIN"), vin);
    };
    s.shown = RegisterWork::DownloadDays::Every;
    return s;
}

// The id is ignored: records are found by registration and chassis number. Mind the argument
// order, since vin follows the period here but precedes it in buildAttivita().
bool buildTempAttivita(int, const QString &vrn, const CalendarPeriod &filtro, const QString &vin,
                       std::vector<DaySummaryRow> &mtVehicleDailyAct)
{
    return RegisterWork::readDaySummary(summarySource(vrn, vin), filtro, mtVehicleDailyAct);
}

CalendarOutcome buildAttivita(CalendarGrid &grid, int, const QString &vrn, const QString &vin, const CalendarPeriod &period,
                              TDateTime today)
{
    return RegisterWork::buildCalendar(grid, summarySource(vrn, vin), period, today);
}

QString calendarTitle(const QString &vrn) { return QStringLiteral("Targa del veicolo ") + vrn.trimmed(); }

VehicleRef vehicleAt(const GridModel &vehicles, int row)
{
    VehicleRef v;
    // A row out of range gives an id of 0, which no listed vehicle has, since vehiclesQuery()
    // takes only ids above 0. deleteVehicleAsking() relies on this to refuse it.
    if (row < 0 || row >= vehicles.rowCount())
        return v;
    v.id = int(vehicles.keyOfRow(row));
    v.vrn = stored(vehicles, row, QStringLiteral("VEHICLE_REGISTRATION_NUMBER"));
    v.vin = stored(vehicles, row, QStringLiteral("VEHICLE_IDENTIFICATION_NUMBER"));
    v.companyName = vehicles.text(row, QStringLiteral("COMPANY_NAME"));
    return v;
}

MemTable newWorkingList()
{
    // The column order is part of the contract: the key must come first for addToWorkingList(),
    // and insertOsservazioni() reads columns 0 and 1 by position.
    return MemTable(QStringLiteral("mtLista"), {{QStringLiteral("VEHICLES_ID"), MemTable::Type::Int},
                                                {QStringLiteral("VEHICLE_REGISTRATION_NUMBER"), MemTable::Type::Text},
                                                {QStringLiteral("VEHICLE_IDENTIFICATION_NUMBER"), MemTable::Type::Text}});
}

RegisterWork::BulkOutcome insertOsservazioni(MemTable &mtLista, const QString &text)
{
    return RegisterWork::insertOsservazioni(
        mtLista, text,
        [&](int r, const QString &remark) { return dm->insertVehicleOsservazioni(mtLista.asInt(r, 0), mtLista.asText(r, 1), remark); },
        [&](int r) { return mtLista.asText(r, 1); }, QStringLiteral("Inserimento OsservazionI"));
}

int remarksFromCompanyName(GridModel &vehicles)
{
    const QString title = QStringLiteral("Inserisci Osservazioni");
    // Without dm the question is not even asked, and the result is -1 as for a refusal.
    if (!dm || !userInteraction().question(QStringLiteral("Vuoi aggiornare il campo osservazioni con il campo nome compagnia ?"),
                                           title))
        return -1;
    // Must come before rowCount(), so that the total and the loop cover the whole list and not
    // just the rows loaded so far.
    vehicles.fetchAll();
    const int total = vehicles.rowCount();
    int done = 0;
    {
        // The inner block ends the guard before the commit and the warning, so the progress
        // display does not outlast the loop.
        ProgressGuard progress(QStringLiteral("Inserimento Osservazioni"), QString(), QString());
        ProgressSetLimits(0, total);
        for (int r = 0; r < total; ++r) {
            ProgressStepBy(1);
            const VehicleRef v = vehicleAt(vehicles, r);
            ProgressUpdateFileName(QStringLiteral("%1 di %2").arg(r + 1).arg(total));
            ProgressUpdateInfo(v.vrn);
            // The name is cut to the 50 characters that the bulk update also allows for remarks. A
            // row that fails is just not counted, and the loop goes on.
            if (dm->insertVehicleOsservazioni(v.id, v.vrn, v.companyName.left(50)))
                ++done;
            // Checked after the row is written, so a stop during row 3 of 10 still leaves rows 1
            // to 3 processed, and the commit below keeps them.
            if (ProgressStoppedByUser())
                break;
        }
    }
    RegisterWork::commitQuietly();
    // Nothing written out of a non-empty list: the user must not take it for done.
    if (total > 0 && done == 0)
        userInteraction().warning(QStringLiteral("Errore durante l'operazione di inserimento.\nOperazione annullata"),
                                  QStringLiteral("Inserimento Osservazioni"));
    return done;
}

namespace {
const RegisterWork::DeleteTexts &deleteTexts()
{
    // Designated initializers must follow the declaration order of DeleteTexts, so a new text has
    // to be placed here where the struct declares it.
    static const RegisterWork::DeleteTexts t{
        .titleOne = QStringLiteral("Elimina veicolo"),
        .askOne = QStringLiteral("Sei sicuro di voler eliminare il veicolo\n%1 ?"),
        .failOne = QStringLiteral("Errore durante l'operazione di eliminazione del veicolo.\nOperazione annullata"),
        .titleMany = QStringLiteral("Elimina veicoli"),
        .askMany = QStringLiteral("Sei sicuro di voler eliminare i %1 veicoli selezionati ?"),
        .progress = QStringLiteral("Eliminazione veicoli"),
        .doneMany = QStringLiteral("Eliminati %1 di %2 veicoli"),
        .failMany = QStringLiteral("Errore durante l'operazione di eliminazione veicoli.\nOperazione annullata"),
    };
    return t;
}

// Both values go into one arg() call, which replaces the markers in a single pass; a "%2" inside a
// registration would therefore stay as it is.
QString nameOf(const VehicleRef &v) { return QStringLiteral("%1 [%2]").arg(v.vrn.trimmed(), v.vin.trimmed()); }
} // namespace

bool deleteVehicleAsking(const VehicleRef &v)
{
    if (v.id <= 0)
        return false;
    // The question shows the trimmed name, but the deletion receives the values as stored, because
    // they are matched whole.
    return RegisterWork::deleteOneAsking(deleteTexts(), nameOf(v), [&] { return dm->deleteVehicle(v.id, v.vrn, v.vin); });
}

// Ids are not checked here as they are for a single vehicle, so the caller should pass only
// entries taken from listed rows.
int deleteVehiclesAsking(const std::vector<VehicleRef> &vehicles)
{
    return RegisterWork::deleteManyAsking(
        deleteTexts(), int(vehicles.size()), [&](int i) { return nameOf(vehicles[size_t(i)]); },
        [&](int i) { return dm->deleteVehicle(vehicles[size_t(i)].id, vehicles[size_t(i)].vrn, vehicles[size_t(i)].vin); });
}

bool guidaSenzaCartaPeriod(const QString &dalText, const QString &alText, TDateTime today, TDateTime &dal, TDateTime &al)
{
    // A cleared date marks an empty text, which guidaSenzaCartaDays() fills in below. After a
    // false return the two dates may be half set and must not be used.
    dal = al = TDateTime();
    // Each text is paired with the address of its result, so one parse serves both. The start
    // comes first: if both texts are wrong, only the start is reported.
    for (auto [text, date] : {std::pair{dalText.trimmed(), &dal}, std::pair{alText.trimmed(), &al}}) {
        if (text.isEmpty())
            continue;
        const auto d = TDateTime::parseItalianDate(text);
        if (!d) {
            userInteraction().warning(QStringLiteral("La data \"%1\" non è valida: scriverla come gg/mm/aaaa.").arg(text));
            return false;
        }
        *date = *d;
    }
    guidaSenzaCartaDays(dal, al, today);
    // Compared after the empty dates are filled in, so a typed end that falls before a filled-in
    // start is refused too. Equal dates pass as a period of one day.
    if (al < dal) {
        userInteraction().warning(QStringLiteral("Intervallo di date non corretto"));
        return false;
    }
    return true;
}

bool guidaSenzaCarta(MemTable &mtLista, const QString &dalText, const QString &alText, bool excel, TDateTime today)
{
    if (mtLista.rowCount() == 0) {
        userInteraction().information(QStringLiteral("Errore la lista dei veicoli è vuota.\nOperazione annullata"), GuidaSenzaCartaTitle);
        return false;
    }
    TDateTime dal, al;
    // Returns before the list is cleared, so the user can correct the dates and try again with the
    // same vehicles.
    if (!guidaSenzaCartaPeriod(dalText, alText, today, dal, al))
        return false;
    // The date arguments select the report function of the same name, not this one. It reads the
    // working list, so the list can be cleared only afterwards.
    const BatchOutcome o = guidaSenzaCarta(mtLista, dal, al, excel, frxRep1());
    mtLista.clear();
    const bool shown = o.prepared() > 0;
    return shown;
}

} // namespace VehicleRegister
