/*
 * Describes the drivers list, the downloads of a driver and the working list as queries, columns
 * and tables, and hands the actual work to RegisterWork together with the tables, texts and
 * archive calls that belong to drivers. A driver is carried by two values: the numeric id finds
 * the activity rows, the identification finds the downloads through the card number.
 * summarySource() ties both together for the day summary and for the calendar, so the two read the
 * same data. For a deletion, driverAt() copies what is needed out of the grid, and dm does the
 * deleting.
 */
#include "registers/DriverRegister.h"

#include "archive/Tdm.h"
#include "archive/db/Statement.h"
#include "core/Constants.h"

namespace DriverRegister {

namespace {
// The identification of a driver and the first 14 characters of a card number: the index of
// the card number serves through STARTING WITH, the comparison keeps the meaning.
const QString CardOfDriver = QStringLiteral(
    "CD_CARD_NUMBER IS NOT NULL AND CD_CARD_NUMBER STARTING WITH CAST(:IDENT AS VARCHAR(20)) "
    "AND SUBSTRING(CD_CARD_NUMBER FROM 1 FOR 14) = CAST(:IDENT AS VARCHAR(20))");
} // namespace

GridQuery driversQuery()
{
    GridQuery q;
    // The names selected here are what the other functions look up. DRIVER_IDENTIFICATION has no
    // column in the grid, yet driverAt() reads it from the row and the deletion passes it on, so
    // it has to stay. The inner join leaves out a driver who has no row in V_VALID_CARDS.
    q.select = QStringLiteral(
        "SELECT D.DRIVERS_ID, D.CARD_TYPE, D.FIRST_NAME, D.SURNAME, D.DRIVER_IDENTIFICATION, D.CARD_HOLDER_BIRTH_DATE, "
        "D.CARD_HOLDER_LANGUAGE, D.WS_NAME, D.WS_ADDRESS, D.ULTIMO_DOWNLOAD, D.OSSERVAZIONI, V.CARD_NUMBER, "
        "V.CARD_VALIDITY_EXPIRE, V.DRIVING_LICENCE_NUMBER, V.DRIVERS_CARD_ID, V.CARD_ISSUING_STATE, V.CARD_AUTHORITY_NAME, "
        "V.CARD_ISSUE_DATE, V.CARD_VALIDITY_BEGIN "
        "FROM DRIVERS D INNER JOIN V_VALID_CARDS V ON (D.DRIVERS_ID = V.DRIVERS_ID)");
    q.where = QStringLiteral("(D.DRIVERS_ID > 0)");
    q.defaultOrder = QStringLiteral("D.SURNAME, D.FIRST_NAME");
    // GridModel appends this to whatever order is in force, so drivers with the same surname and
    // first name keep a fixed order between one refresh and the next.
    q.tieBreak = QStringLiteral("D.DRIVERS_ID");
    q.keyField = QStringLiteral("DRIVERS_ID");
    // The fields added here are calculated after reading and do not exist in the database; a
    // column showing one of them needs a sortKey made of real fields.
    RegisterWork::addDownloadDueFields(q, DRIVERS_DOWNLOAD_MAX_DD);
    return q;
}

std::vector<GridColumn> driversColumns()
{
    using F = GridColumn::Filter;
    // field is the name in the result, sql the qualified name used in WHERE and ORDER BY; the
    // prefix keeps names apart that both D and V could have. A field that is not in the result
    // would show as an empty cell. On Osservazioni, blankMeansEmpty turns a filter of blanks alone
    // into a search for drivers without remarks.
    return {
        {.field = QStringLiteral("SURNAME"), .title = QStringLiteral("Cognome"), .filter = F::StartsWith,
         .sql = QStringLiteral("D.SURNAME"), .width = 150},
        {.field = QStringLiteral("FIRST_NAME"), .title = QStringLiteral("Nome"), .filter = F::StartsWith,
         .sql = QStringLiteral("D.FIRST_NAME"), .width = 130},
        {.field = QStringLiteral("CARD_NUMBER"), .title = QStringLiteral("Numero"), .band = QStringLiteral("Carta"),
         .filter = F::Contains, .sql = QStringLiteral("V.CARD_NUMBER"), .width = 140},
        {.field = QStringLiteral("CARD_VALIDITY_EXPIRE"), .title = QStringLiteral("Data fine validità"),
         .band = QStringLiteral("Carta"), .sql = QStringLiteral("V.CARD_VALIDITY_EXPIRE"),
         .format = QStringLiteral("dd/mm/yyyy"), .width = 110},
        {.field = QStringLiteral("DRIVING_LICENCE_NUMBER"), .title = QStringLiteral("N. Patente"), .filter = F::Contains,
         .sql = QStringLiteral("V.DRIVING_LICENCE_NUMBER"), .width = 120},
        {.field = QStringLiteral("ULTIMO_DOWNLOAD"), .title = QStringLiteral("Data ultimo Download"),
         .sql = QStringLiteral("D.ULTIMO_DOWNLOAD"), .format = QStringLiteral("dd/mm/yyyy hh:nn"), .localTime = true,
         .width = 150},
        // The next download follows the last one: it sorts by it.
        {.field = QStringLiteral("PROSSIMO_DOWNLOAD"), .title = QStringLiteral("Download"),
         .band = QStringLiteral("Data prossimo"), .sortKey = QStringLiteral("D.ULTIMO_DOWNLOAD"),
         .format = QStringLiteral("dd/mm/yyyy hh:nn"), .localTime = true, .width = 130},
        {.field = QStringLiteral("OSSERVAZIONI"), .title = QStringLiteral("Osservazioni"), .filter = F::StartsWith,
         .sql = QStringLiteral("D.OSSERVAZIONI"), .blankMeansEmpty = true, .width = 200},
    };
}

QColor downloadDueColor(const MemTable &rows, int row)
{
    return RegisterWork::downloadDueColor(rows, row, DownloadDue::Drivers);
}

GridQuery downloadsQuery()
{
    GridQuery q;
    q.select = QStringLiteral("SELECT DOWNLOAD_INFO_ID, DOWNLOAD_DATETIME, CD_ACT_BEGIN, CD_ACT_END, FNAME_SRC, FNAME_DST "
                              "FROM DOWNLOAD_INFO");
    // An identification shorter than 14 characters can pass STARTING WITH on a longer card number,
    // but it then fails the equality, so a mere prefix does not bring in the cards of other
    // drivers.
    q.where = CardOfDriver;
    q.defaultOrder = QStringLiteral("DOWNLOAD_DATETIME");
    // Settles the order of downloads that carry the same instant.
    q.tieBreak = QStringLiteral("DOWNLOAD_INFO_ID");
    q.keyField = QStringLiteral("DOWNLOAD_INFO_ID");
    // Declares IDENT so that the statement has a value to bind even before the caller sets one.
    // GridModel::setParameter finds this entry by name and overwrites it, instead of adding a
    // second.
    q.params = {{QStringLiteral("IDENT"), QString()}};
    RegisterWork::addSourceFileNameField(q);
    return q;
}

std::vector<GridColumn> downloadsColumns()
{
    // Both names have to be among the fields selected by downloadsQuery().
    return RegisterWork::downloadsColumns(QStringLiteral("CD_ACT_BEGIN"), QStringLiteral("CD_ACT_END"));
}

std::vector<DaySummaryRow> daySummary(const std::vector<DayRecords> &days, const std::vector<TDateTime> &downloads)
{
    // summarySource() sets the same Latest; the two have to agree, or this summary and the one
    // read from the archive would treat download days differently.
    return RegisterWork::daySummary(days, downloads, RegisterWork::DownloadDays::Latest);
}

namespace {
// The activity is found by :ID and the downloads by :IDENT, so each condition has a bind function
// of its own, which has to set exactly the parameter named in its text.
RegisterWork::SummarySource summarySource(int id, const QString &driversIdentification)
{
    RegisterWork::SummarySource s;
    s.activityTable = QStringLiteral("DRIVER_ACT");
    s.activityWhere = QStringLiteral("(DRIVERS_ID = :ID)");
    s.downloadsWhere = CardOfDriver;
    // The source is returned and used after this function has ended, so both lambdas keep copies
    // of their values; a reference to a parameter would dangle.
    s.bindActivity = [id](Statement &q) { q.setInt(QStringLiteral("ID"), id); };
    // Trimmed because blanks count in STARTING WITH: an identification padded at the end would
    // match no card number that goes on with further characters.
    s.bindDownloads = [ident = driversIdentification.trimmed()](Statement &q) { q.setText(QStringLiteral("IDENT"), ident); };
    s.shown = RegisterWork::DownloadDays::Latest;
    return s;
}
} // namespace

bool buildTempAttivita(int id, const QString &driversIdentification, const CalendarPeriod &filtro,
                       std::vector<DaySummaryRow> &mtDriverDailyAct)
{
    return RegisterWork::readDaySummary(summarySource(id, driversIdentification), filtro, mtDriverDailyAct);
}

CalendarOutcome buildAttivita(CalendarGrid &grid, int id, const QString &driversIdentification, const CalendarPeriod &period,
                              TDateTime today)
{
    return RegisterWork::buildCalendar(grid, summarySource(id, driversIdentification), period, today);
}

MemTable newWorkingList()
{
    // The order of the fields matters: insertOsservazioni() reads them by number, 0 for the id, 1
    // for the identification, 2 for the first name and 3 for the surname. A new field belongs at
    // the end.
    return MemTable(QStringLiteral("mtLista"), {{QStringLiteral("DRIVERS_ID"), MemTable::Type::Int},
                                                {QStringLiteral("DRIVER_IDENTIFICATION"), MemTable::Type::Text},
                                                {QStringLiteral("FIRST_NAME"), MemTable::Type::Text},
                                                {QStringLiteral("SURNAME"), MemTable::Type::Text}});
}

int addToWorkingList(MemTable &mtLista, const GridModel &drivers, const QList<int> &rows)
{
    return RegisterWork::addToWorkingList(mtLista, drivers, rows);
}

BulkOutcome insertOsservazioni(MemTable &mtLista, const QString &text)
{
    // The first lambda writes the remark for row r, the second gives the name of that row, surname
    // first. What is written is the remark handed to the lambda, not text itself. Both refer to
    // mtLista, so its rows have to stay in place while the run goes on.
    return RegisterWork::insertOsservazioni(
        mtLista, text,
        [&](int r, const QString &remark) { return dm->insertDriverOsservazioni(mtLista.asInt(r, 0), mtLista.asText(r, 1), remark); },
        [&](int r) { return QStringLiteral("%1 %2").arg(mtLista.asText(r, 3), mtLista.asText(r, 2)); },
        QStringLiteral("Inserimento Osservazione"));
}

DriverRef driverAt(const GridModel &drivers, int row)
{
    DriverRef d;
    // Without a valid row the id stays 0, which deleteDriverAsking() takes as "nothing to delete".
    if (row < 0 || row >= drivers.rowCount())
        return d;
    // The key of the row is DRIVERS_ID, as driversQuery() sets it.
    d.id = int(drivers.keyOfRow(row));
    d.identification = drivers.text(row, QStringLiteral("DRIVER_IDENTIFICATION"));
    d.surname = drivers.text(row, QStringLiteral("SURNAME"));
    d.firstName = drivers.text(row, QStringLiteral("FIRST_NAME"));
    return d;
}

namespace {
const RegisterWork::DeleteTexts &deleteTexts()
{
    // Built at the first call and kept, so the reference returned stays valid. In askOne %1 takes
    // a name and in askMany a number; doneMany takes the number deleted first and the total
    // second.
    static const RegisterWork::DeleteTexts t{
        .titleOne = QStringLiteral("Elimina conducente"),
        .askOne = QStringLiteral("Sei sicuro di voler eliminare il conducente\n%1 ?"),
        .failOne = QStringLiteral("Errore durante l'operazione di eliminazione del conducente.\nOperazione annullata"),
        .titleMany = QStringLiteral("Elimina conducenti"),
        .askMany = QStringLiteral("Sei sicuro di voler eliminare i %1 conducenti selezionati ?"),
        .progress = QStringLiteral("Eliminazione conducenti"),
        .doneMany = QStringLiteral("Eliminati %1 di %2 conducenti"),
        .failMany = QStringLiteral("Errore durante l'operazione di eliminazione conducenti.\nOperazione annullata"),
    };
    return t;
}

QString nameOf(const DriverRef &d) { return d.surname + u' ' + d.firstName; }
} // namespace

bool deleteDriverAsking(const DriverRef &d)
{
    // Stops before any question is put: 0 is what driverAt() gives for a row out of range, and the
    // drivers list holds only ids above 0.
    if (d.id <= 0)
        return false;
    // The lambda is handed over uncalled, so the archive is not touched until deleteOneAsking
    // decides to call it.
    return RegisterWork::deleteOneAsking(deleteTexts(), nameOf(d), [&] { return dm->deleteDriver(d.id, d.identification); });
}

int deleteDriversAsking(const std::vector<DriverRef> &drivers)
{
    // i is the position in drivers, not a row of the grid, so the vector has to stay unchanged
    // during the run. Because the entries are copies, the deletion does not depend on the grid
    // keeping its rows.
    return RegisterWork::deleteManyAsking(
        deleteTexts(), int(drivers.size()), [&](int i) { return nameOf(drivers[size_t(i)]); },
        [&](int i) { return dm->deleteDriver(drivers[size_t(i)].id, drivers[size_t(i)].identification); });
}

} // namespace DriverRegister
