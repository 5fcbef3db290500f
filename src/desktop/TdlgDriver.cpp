/*
 * Fills the common register dialog with what is specific to drivers: the texts, queries and
 * columns given to the base constructor, the "Informazioni" page and the overrides the base calls
 * for calendar, print, downloads and deletion. Most overrides turn a grid row into a DriverRef or
 * a field value and hand it to DriverRegister. Building a calendar also stores the card number and
 * name that the later print uses, so the print follows the calendar on screen and not the current
 * row.
 */
#include "desktop/TdlgDriver.h"

#include "archive/Tdm.h"
#include "core/Clock.h"
#include "core/Codec.h"
#include "core/Interaction.h"
#include "desktop/TDataGrid.h"
#include "reports/ReportEngine.h"

#include <QApplication>
#include <QHeaderView>
#include <QTabWidget>
#include <QTableWidget>

namespace {
// A free function because its result is an argument of the base constructor, which runs before any
// member of TdlgDriver exists.
TRegisterDialog::Setup driverSetup()
{
    TRegisterDialog::Setup s;
    s.objectName = QStringLiteral("dlgDriver");
    s.caption = QStringLiteral("Conducenti");
    s.listTitle = QStringLiteral("Elenco dei conducenti");
    s.query = DriverRegister::driversQuery();
    s.columns = DriverRegister::driversColumns();
    s.rowColor = DriverRegister::downloadDueColor;
    s.downloadsQuery = DriverRegister::downloadsQuery();
    s.downloadsColumns = DriverRegister::downloadsColumns();
    s.downloadsTitle = QStringLiteral("Dettaglio File");
    s.workingList = DriverRegister::newWorkingList();
    s.workingListColumns = {{QStringLiteral("DRIVER_IDENTIFICATION"), QStringLiteral("Id")},
                            {QStringLiteral("SURNAME"), QStringLiteral("Cognome")},
                            {QStringLiteral("FIRST_NAME"), QStringLiteral("Nome")}};
    s.clearListQuestion = QStringLiteral("Si è sicuri di voler cancellare la lista dei conducenti ?");
    s.addedText = QStringLiteral("%1 conducenti sono stati aggiunti alla lista osservazioni");
    s.periods = RegisterWork::periodEntries();
    s.searchField = QStringLiteral("SURNAME");
    s.noRows = QStringLiteral("Nessun conducente nell'archivio: i conducenti arrivano con l'importazione delle loro carte.");
    s.noMatch = QStringLiteral("Nessun conducente corrisponde al filtro");
    s.noDownloads = QStringLiteral("Nessun file importato per questo conducente");
    s.calendarHint = QStringLiteral("Premere Ricarica per mostrare il calendario del conducente selezionato.");
    return s;
}
} // namespace

TdlgDriver::TdlgDriver(QWidget *parent) : TRegisterDialog(driverSetup(), parent)
{
    // Second names for the base's own model and grid, not new objects: a change made through one
    // name is seen through the other.
    ttDrivers = list;
    gridDrivers = grid;
    gridDrivers->setObjectName(QStringLiteral("gridDrivers"));

    // "Informazioni": the current driver, one field per row.
    gridInfo = new QTableWidget(0, 2, pages);
    gridInfo->setObjectName(QStringLiteral("gridInfo"));
    gridInfo->horizontalHeader()->hide();
    gridInfo->verticalHeader()->hide();
    gridInfo->horizontalHeader()->setStretchLastSection(true);
    gridInfo->setColumnWidth(0, 200);
    gridInfo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Index 1 makes this the second tab; the pages the base had from there on move one place to
    // the right, so their positions are no longer those the base gave them.
    pages->insertTab(1, gridInfo, QStringLiteral("Informazioni"));
}

void TdlgDriver::periodOf(const QString &key, TDateTime &dal, TDateTime &al) { getOppure(key, dal, al); }

RegisterWork::CalendarOutcome TdlgDriver::buildCalendarOf(int row, const CalendarPeriod &period)
{
    const DriverRegister::DriverRef d = DriverRegister::driverAt(*ttDrivers, row);
    const auto outcome = DriverRegister::buildAttivita(calendar, d.id, d.identification, period, appClock().today());
    // Card and name are copied now because the user may select another driver, or filter this one
    // out, before printing. They are stored whatever the outcome is. Without a data module the
    // name stays empty.
    m_builtCard = ttDrivers->text(row, QStringLiteral("CARD_NUMBER"));
    m_builtName = dm ? dm->getDriverName(d.id) : QString();
    return outcome;
}

// The row is ignored on purpose: key and period come from m_built, card and name from the last
// buildCalendarOf, and the cells from mtGriglia, so all the parts describe the same driver.
// mtGriglia has to be filled before this call.
bool TdlgDriver::reportCalendar(int)
{
    return reportGriglia(m_built.id, QStringLiteral("Numero della carta ") + m_builtCard, m_built.period.al, m_built.period.dal,
                         QStringLiteral("Conducente: ") + m_builtName, mtGriglia, frxRep1());
}

void TdlgDriver::setDownloadParameters(int row)
{
    // With no current row the parameter gets an empty text and the model is not asked for a row
    // that does not exist.
    IBQrDownloadInfo->setParameter(QStringLiteral("IDENT"),
                                   row < 0 ? QString() : ttDrivers->text(row, QStringLiteral("DRIVER_IDENTIFICATION")));
}

bool TdlgDriver::deleteRow(int row) { return DriverRegister::deleteDriverAsking(DriverRegister::driverAt(*ttDrivers, row)); }

int TdlgDriver::deleteRows(const QList<int> &rows)
{
    // Rows are resolved to drivers before anything is deleted, because row numbers lose their
    // meaning once the list changes.
    std::vector<DriverRegister::DriverRef> drivers;
    for (int r : rows)
        drivers.push_back(DriverRegister::driverAt(*ttDrivers, r));
    return DriverRegister::deleteDriversAsking(drivers);
}

void TdlgDriver::dayActivated(int row, const QDate &date) { emit dayDetailRequested(int(ttDrivers->keyOfRow(row)), date); }

// Refills the "Informazioni" page from the list's own columns, without another query. The table is
// emptied first, so a negative row leaves a blank page and not the previous driver's data.
void TdlgDriver::showDetails(int row)
{
    gridInfo->setRowCount(0);
    if (row < 0)
        return;
    // Index 5 is the TDateTime alternative of FieldValue. The test must come before std::get,
    // which throws when the variant holds something else; such a value gives an empty text.
    auto date = [this, row](const char *f) {
        const FieldValue v = ttDrivers->value(row, QLatin1String(f));
        return v.index() == 5 ? std::get<TDateTime>(v).toItalianDate() : QString();
    };
    // A value at index 0, the variant's first alternative, is taken as no state and becomes -1,
    // which keeps it apart from a real code 0. Below, 26 gives "Italia", -1 an empty text and any
    // other code its number, so 13 shows as "13".
    const int state = ttDrivers->value(row, QStringLiteral("CARD_ISSUING_STATE")).index() == 0
                          ? -1
                          : int(fieldValueNumber(ttDrivers->value(row, QStringLiteral("CARD_ISSUING_STATE"))));
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("Nome"), ttDrivers->text(row, QStringLiteral("FIRST_NAME"))},
        {QStringLiteral("Cognome"), ttDrivers->text(row, QStringLiteral("SURNAME"))},
        {QStringLiteral("Data di Nascita"), date("CARD_HOLDER_BIRTH_DATE")},
        {QStringLiteral("Lingua preferita"), ttDrivers->text(row, QStringLiteral("CARD_HOLDER_LANGUAGE"))},
        {QStringLiteral("Numero licenza di guida"), ttDrivers->text(row, QStringLiteral("DRIVING_LICENCE_NUMBER"))},
        {QStringLiteral("Numero Carta"), ttDrivers->text(row, QStringLiteral("CARD_NUMBER"))},
        {QStringLiteral("Stato membro emittente"), state == 26 ? QStringLiteral("Italia") : state < 0 ? QString() : QString::number(state)},
        {QStringLiteral("Autorità emittente"), ttDrivers->text(row, QStringLiteral("CARD_AUTHORITY_NAME"))},
        {QStringLiteral("Data di rilascio"), date("CARD_ISSUE_DATE")},
        {QStringLiteral("Data inizio validità"), date("CARD_VALIDITY_BEGIN")},
        {QStringLiteral("Data scadenza"), date("CARD_VALIDITY_EXPIRE")},
    };
    // The rows must exist before setItem can place anything in them. The table takes ownership of
    // the items and deletes them when the row count goes back to 0.
    gridInfo->setRowCount(int(std::size(rows)));
    for (int i = 0; i < int(std::size(rows)); ++i) {
        gridInfo->setItem(i, 0, new QTableWidgetItem(rows[i].first));
        gridInfo->setItem(i, 1, new QTableWidgetItem(rows[i].second));
    }
}

void TdlgDriver::InserisciOsservazioni()
{
    // Ticked drivers are taken over only when the working list is empty. With three ticked and an
    // empty list, those three are added; with one driver already in the list, the ticks are left
    // out and the remark concerns that one. With neither, the call below gets an empty list.
    if (mtLista.rowCount() == 0 && ttDrivers->checkedCount() > 0) {
        DriverRegister::addToWorkingList(mtLista, *ttDrivers, ttDrivers->checkedRows());
        // The rows were added straight to mtLista, so the model has to be told before the view can
        // show them.
        mtListaModel->reload();
    }
    insertOsservazioniAsking(DriverRegister::insertOsservazioni, true);
}
