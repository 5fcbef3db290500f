/*
 * Specialises the shared register dialog for vehicles. vehicleSetup hands the base class its
 * queries, columns and texts, and the overrides supply what depends on a vehicle: its calendar,
 * its downloads, deletion and remarks. Most of them turn a row number into a VehicleRef through
 * VehicleRegister::vehicleAt and leave the work to VehicleRegister. The number plate of the last
 * calendar built is kept for its printout.
 */
#include "desktop/TdlgVehicle.h"

#include "core/Clock.h"
#include "core/Interaction.h"
#include "desktop/FormatBox.h"
#include "desktop/TDataGrid.h"
#include "reports/ReportEngine.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// A free function because its result is an argument to the base constructor, which runs before any
// member of TdlgVehicle exists.
TRegisterDialog::Setup vehicleSetup()
{
    TRegisterDialog::Setup s;
    s.objectName = QStringLiteral("dlgVehicle");
    s.caption = QStringLiteral("Veicoli");
    s.listTitle = QStringLiteral("Elenco dei veicoli");
    s.query = VehicleRegister::vehiclesQuery();
    s.columns = VehicleRegister::vehiclesColumns();
    s.rowColor = VehicleRegister::downloadDueColor;
    s.downloadsQuery = VehicleRegister::downloadsQuery();
    s.downloadsColumns = VehicleRegister::downloadsColumns();
    s.downloadsTitle = QStringLiteral("Dettagio File");
    s.workingList = VehicleRegister::newWorkingList();
    s.workingListColumns = {{QStringLiteral("VEHICLES_ID"), QStringLiteral("Id")},
                            {QStringLiteral("VEHICLE_REGISTRATION_NUMBER"), QStringLiteral("N. Targa")},
                            {QStringLiteral("VEHICLE_IDENTIFICATION_NUMBER"), QStringLiteral("N. Telaio")}};
    s.clearListQuestion = QStringLiteral("Si è sicuri di voler cancellare la lista dei veicoli ?");
    // %1 is the placeholder for the number of vehicles added, so a changed text must keep it.
    s.addedText = QStringLiteral("%1 veicoli sono stati aggiunti alla lista osservazioni");
    s.periods = VehicleRegister::periodEntries();
    s.searchField = QStringLiteral("VEHICLE_REGISTRATION_NUMBER");
    s.searchDigits = true;
    s.noRows = QStringLiteral("Nessun veicolo nell'archivio: i veicoli arrivano con l'importazione dei file dei tachigrafi.");
    s.noMatch = QStringLiteral("Nessun veicolo corrisponde al filtro");
    s.noDownloads = QStringLiteral("Nessun file importato per questo veicolo");
    s.calendarHint = QStringLiteral("Premere Ricarica per mostrare il calendario del veicolo selezionato.");
    return s;
}
} // namespace

// The base constructor has already created list, grid, toolBar and filterLayout, so the body only
// gives the first two their vehicle names and adds controls. ttVehicles and gridVehicles are the
// base's own objects under a second name, not copies.
TdlgVehicle::TdlgVehicle(QWidget *parent) : TRegisterDialog(vehicleSetup(), parent)
{
    ttVehicles = list;
    gridVehicles = grid;
    gridVehicles->setObjectName(QStringLiteral("gridVehicles"));

    // A second "Annulla selezione" beside the tool bar.
    btnAnnullaSelezione2 = new QPushButton(QStringLiteral("Annulla selezione"), toolBar);
    toolBar->addSeparator();
    toolBar->addWidget(btnAnnullaSelezione2);
    connect(btnAnnullaSelezione2, &QPushButton::clicked, this, &TRegisterDialog::AnnullaSelezione);

    // "Formato file" and the driving-without-card report, under "Stampa".
    auto *format = formatBox(this, rbPdf, rbExcel);
    btnGuidaSenzaCarta = new QPushButton(QStringLiteral("Guida Senza Carta"), this);
    connect(btnGuidaSenzaCarta, &QPushButton::clicked, this, &TdlgVehicle::btnGuidaSenzaCartaClick);
    filterLayout->addWidget(format, 8, 0, 1, 2);
    filterLayout->addWidget(btnGuidaSenzaCarta, 9, 0, 1, 2);

    // The numeric-keypad "-" removes the current row of the working list.
    gridLista->installEventFilter(this);
}

// Puts the output format back to PDF each time it runs, before the base class does its part.
void TdlgVehicle::FormShow()
{
    rbPdf->setChecked(true);
    TRegisterDialog::FormShow();
}

void TdlgVehicle::periodOf(const QString &key, TDateTime &dal, TDateTime &al)
{
    VehicleRegister::getOppure(key, dal, al, appClock().today());
}

RegisterWork::CalendarOutcome TdlgVehicle::buildCalendarOf(int row, const CalendarPeriod &period)
{
    const VehicleRegister::VehicleRef v = VehicleRegister::vehicleAt(*ttVehicles, row);
    // Remembered because the current row may change between building the calendar and printing it.
    m_builtVrn = v.vrn;
    return VehicleRegister::buildAttivita(calendar, v.id, v.vrn, v.vin, period, appClock().today());
}

// The row argument is ignored on purpose: plate and period come from the last build, so the title
// matches the calendar shown even if another vehicle has been selected since.
bool TdlgVehicle::reportCalendar(int)
{
    // The vehicle the calendar on screen was built for.
    const QString title = VehicleRegister::calendarTitle(m_builtVrn);
    return reportGriglia(0, title, m_built.period.al, m_built.period.dal, title, mtGriglia, frxRep1());
}

// The downloads are looked up by both number plate and chassis number; the names must match the
// parameters in downloadsQuery.
void TdlgVehicle::setDownloadParameters(int row)
{
    const VehicleRegister::VehicleRef v = VehicleRegister::vehicleAt(*ttVehicles, row);
    IBQrDownloadInfo->setParameter(QStringLiteral("VRN"), v.vrn);
    IBQrDownloadInfo->setParameter(QStringLiteral("VIN"), v.vin);
}

bool TdlgVehicle::deleteRow(int row) { return VehicleRegister::deleteVehicleAsking(VehicleRegister::vehicleAt(*ttVehicles, row)); }

// Row numbers hold only while the list is unchanged, so every vehicle is read out first and then
// all are passed on in a single call.
int TdlgVehicle::deleteRows(const QList<int> &rows)
{
    std::vector<VehicleRegister::VehicleRef> vehicles;
    for (int r : rows)
        vehicles.push_back(VehicleRegister::vehicleAt(*ttVehicles, r));
    return VehicleRegister::deleteVehiclesAsking(vehicles);
}

void TdlgVehicle::dayActivated(int row, const QDate &date)
{
    const VehicleRegister::VehicleRef v = VehicleRegister::vehicleAt(*ttVehicles, row);
    emit dayDetailRequested(v.id, date, v.vrn, v.vin);
}

void TdlgVehicle::btnGuidaSenzaCartaClick()
{
    // The working list is emptied by the report, however it ends.
    VehicleRegister::guidaSenzaCarta(mtLista, eDal->text(), eAl->text(), rbExcel->isChecked(), appClock().today());
    // The report changes mtLista directly, so the model has to be told to show the new contents.
    mtListaModel->reload();
}

// With vehicles in the working list, the remarks are inserted for that list. With none, they are
// derived from the whole vehicle list: a negative result leaves the view alone, while zero or more
// reloads it, passing the current vehicle's key to setFilter.
void TdlgVehicle::InserisciOsservazioni()
{
    // With an empty working list the remarks may come from the company of each vehicle's lock.
    if (mtLista.rowCount() == 0) {
        if (VehicleRegister::remarksFromCompanyName(*ttVehicles) >= 0)
            setFilter(int(gridVehicles->currentKey()));
        return;
    }
    insertOsservazioniAsking(VehicleRegister::insertOsservazioni, false);
}

bool TdlgVehicle::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == gridLista && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        // The minus on the main keyboard has no keypad modifier, so it goes on to the base class.
        // Returning true consumes the keypad one, so that the grid does not handle it as well.
        if (k->key() == Qt::Key_Minus && (k->modifiers() & Qt::KeypadModifier)) {
            removeWorkingListRow(gridLista->currentIndex().row());
            return true;
        }
    }
    return TRegisterDialog::eventFilter(watched, e);
}
