/*
 * Collects vehicles and drivers and runs cross-checks between them over a period. Both kinds go
 * through the same methods, which take a Side: a grid to choose from, a working list in a
 * MemTable, and one pop-up for both. The constructor ties these together, and the first show fills
 * the grids and empties the lists. A check goes through runCheck, which has sceltaVerifica gather
 * the input, lets verifiche fill its tables, and passes the report to the PDF or Excel output. The
 * shared report engine keeps cursors on those tables, so verifiche has to live until the engine's
 * datasets are cleared.
 */
#include "desktop/TdlgVericheIncrociate.h"

#include "archive/db/DbError.h"
#include "core/Interaction.h"
#include "desktop/DueLegend.h"
#include "desktop/FormatBox.h"
#include "desktop/MemTableModel.h"
#include "desktop/PeriodBox.h"
#include "desktop/TDataGrid.h"
#include "registers/DriverRegister.h"
#include "registers/RegisterWork.h"
#include "registers/VehicleRegister.h"
#include "reports/ReportEngine.h"
#include "reports/ReportOutputs.h"
#include "reports/WaitCursor.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// True only for the press of the given key on the numeric keypad: "+" on the main keyboard lacks
// KeypadModifier and gives false. The event type is tested first because the cast is valid only
// for key events.
bool keypad(QEvent *e, Qt::Key key)
{
    if (e->type() != QEvent::KeyPress)
        return false;
    const auto *k = static_cast<QKeyEvent *>(e);
    return k->key() == key && (k->modifiers() & Qt::KeypadModifier);
}
} // namespace

TdlgVericheIncrociate::TdlgVericheIncrociate(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgVericheIncrociate"));
    setWindowTitle(QStringLiteral("Verifiche Incrociate"));
    resize(1100, 680);

    // The column order is a contract: sceltaVerifica reads this list by position, with VRN at 1
    // after the key at 0.
    veicoli.list = MemTable(QStringLiteral("mtListaV"), {{QStringLiteral("VEHICLES_ID"), MemTable::Type::Int},
                                                         {QStringLiteral("VRN"), MemTable::Type::Text}});
    // One register field for each working list field after the key, in the same order; the key has
    // no entry. For the drivers below, three names serve four columns, so HOLDER_SURNAME is taken
    // from SURNAME.
    veicoli.from = {QStringLiteral("VEHICLE_REGISTRATION_NUMBER")};
    veicoli.addedText = QStringLiteral("%1 veicoli sono stati aggiunti alla lista veicoli");
    veicoli.clearQuestion = QStringLiteral("Si è sicuri di voler cancellare la lista dei veicoli ?");
    // sceltaVerifica reads these columns by number too, 0 to 3, so a new one belongs at the end or
    // the numbers there must change.
    conducenti.list = MemTable(QStringLiteral("mtListaC"), {{QStringLiteral("DRIVERS_ID"), MemTable::Type::Int},
                                                            {QStringLiteral("CARD_NUMBER"), MemTable::Type::Text},
                                                            {QStringLiteral("HOLDER_SURNAME"), MemTable::Type::Text},
                                                            {QStringLiteral("HOLDER_FIRST_NAME"), MemTable::Type::Text}});
    conducenti.from = {QStringLiteral("CARD_NUMBER"), QStringLiteral("SURNAME"), QStringLiteral("FIRST_NAME")};
    conducenti.addedText = QStringLiteral("%1 conducenti sono stati aggiunti alla lista conducenti");
    conducenti.clearQuestion = QStringLiteral("Si è sicuri di voler cancellare la lista dei conducenti ?");

    // The registers' lists with the columns this window shows.
    QVehicles = new GridModel(VehicleRegister::vehiclesQuery(),
                              RegisterWork::pickColumns(VehicleRegister::vehiclesColumns(),
                                                        {QStringLiteral("VEHICLE_REGISTRATION_NUMBER"),
                                                         QStringLiteral("VEHICLE_IDENTIFICATION_NUMBER"),
                                                         QStringLiteral("ULTIMO_DOWNLOAD"), QStringLiteral("OSSERVAZIONI")}),
                              this);
    // Only the vehicles get a row colour here, which is why only their page is built with the
    // legend.
    QVehicles->setRowColor(VehicleRegister::downloadDueColor);
    QDrivers = new GridModel(DriverRegister::driversQuery(),
                             RegisterWork::pickColumns(DriverRegister::driversColumns(),
                                                       {QStringLiteral("SURNAME"), QStringLiteral("FIRST_NAME"),
                                                        QStringLiteral("CARD_NUMBER"), QStringLiteral("CARD_VALIDITY_EXPIRE"),
                                                        QStringLiteral("DRIVING_LICENCE_NUMBER"),
                                                        QStringLiteral("ULTIMO_DOWNLOAD"), QStringLiteral("OSSERVAZIONI")}),
                             this);

    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pages"));
    pageElencoVeicoli = buildChoicePage(veicoli, QVehicles, true);
    pageElencoConducenti = buildChoicePage(conducenti, QDrivers, false);
    gridVehicles = veicoli.grid;
    gridVehicles->setObjectName(QStringLiteral("gridVehicles"));
    gridDrivers = conducenti.grid;
    gridDrivers->setObjectName(QStringLiteral("gridDrivers"));
    pages->addTab(pageElencoVeicoli, QStringLiteral("Elenco Veicoli"));
    pages->addTab(pageElencoConducenti, QStringLiteral("Elenco Conducenti"));
    // Pages are brought to the front by widget and not by index, so the order of the tabs can
    // change without touching the commands.
    pages->addTab(buildListPage(conducenti, {{QStringLiteral("DRIVERS_ID"), QStringLiteral("ID")},
                                             {QStringLiteral("CARD_NUMBER"), QStringLiteral("Numero Carta")},
                                             {QStringLiteral("HOLDER_SURNAME"), QStringLiteral("Cognome")},
                                             {QStringLiteral("HOLDER_FIRST_NAME"), QStringLiteral("Nome")}}),
                  QStringLiteral("Lista Conducenti"));
    pages->addTab(buildListPage(veicoli, {{QStringLiteral("VRN"), QStringLiteral("N. TARGA")}}), QStringLiteral("Lista Veicoli"));
    // The pop-ups come after all four pages, because buildPopup attaches the menu to both s.grid
    // and s.listView, which buildChoicePage and buildListPage create.
    buildPopup(veicoli, pageElencoVeicoli);
    buildPopup(conducenti, pageElencoConducenti);

    // The controls beside the lists: period, output and the checks.
    periodo = new PeriodBox(this);
    auto *format = formatBox(this, rbPdf, rbExcel);
    btnVeicoliConducenti = new QPushButton(QStringLiteral("Veicoli/Conducenti"), this);
    btnConducentiVeicoli = new QPushButton(QStringLiteral("Conducenti/Veicoli"), this);
    btnReset = new QPushButton(QStringLiteral("Reset Veicoli/Conducenti"), this);
    btnUscita = new QPushButton(QStringLiteral("&Uscita"), this);
    // Push buttons in a QDialog are auto-default unless told otherwise; without this, Enter
    // pressed elsewhere in the window could trigger one of them, for instance start a check.
    for (QPushButton *b : {btnVeicoliConducenti, btnConducentiVeicoli, btnReset, btnUscita})
        b->setAutoDefault(false);
    connect(btnVeicoliConducenti, &QPushButton::clicked, this, [this] { VeicoliConducenti(); });
    connect(btnConducentiVeicoli, &QPushButton::clicked, this, [this] { ConducentiVeicoli(); });
    connect(btnReset, &QPushButton::clicked, this, &TdlgVericheIncrociate::ResetVeicoliConducenti);
    connect(btnUscita, &QPushButton::clicked, this, &QDialog::reject);

    auto *side = new QVBoxLayout;
    side->addWidget(periodo);
    side->addWidget(format);
    side->addSpacing(8);
    side->addWidget(btnVeicoliConducenti);
    side->addWidget(btnConducentiVeicoli);
    side->addSpacing(8);
    side->addWidget(btnReset);
    side->addStretch(1);
    side->addWidget(btnUscita);
    auto *row = new QHBoxLayout(this);
    row->addWidget(pages, 1);
    row->addLayout(side);
}

// The report engine reads the check's tables through cursors: they must not outlive them.
TdlgVericheIncrociate::~TdlgVericheIncrociate() { frxRep1().clearDatasets(); }

QWidget *TdlgVericheIncrociate::buildChoicePage(Side &s, GridModel *model, bool legend)
{
    auto *page = new QWidget(this);
    // Stored in the side so that the pop-up, the additions and sceltaVerifica reach the ticks
    // through s.model without knowing which register it is.
    s.model = model;
    model->setCheckable(true);
    s.grid = new TDataGrid(model, page);
    // Lets eventFilter see the grid's key presses before the grid does, for the keypad "+".
    s.grid->installEventFilter(this);
    // The working list's commands are in the pop-up: say so under the list.
    auto *hint = new QLabel(QStringLiteral("Tasto destro: \"Aggiungi alla lista\", \"Mostra lista\"; "
                                           "+ del tastierino numerico: aggiungi"),
                            page);
    // A disabled label is drawn greyed, which sets the hint apart from the data.
    hint->setEnabled(false);
    auto *l = new QVBoxLayout(page);
    l->addWidget(s.grid, 1);
    if (legend)
        l->addLayout(downloadDueLegend(page));
    l->addWidget(hint);
    return page;
}

QTableView *TdlgVericheIncrociate::buildListPage(Side &s, std::vector<std::pair<QString, QString>> columns)
{
    std::vector<MemTableModel::Column> shown;
    for (auto &[field, title] : columns)
        shown.push_back({field, title});
    // The model is tied to s.list itself. The commands therefore change that table in place and
    // call reload after each change, or the view would go on showing the old rows.
    s.listModel = new MemTableModel(s.list, shown, this);
    s.listView = new QTableView(this);
    s.listView->setModel(s.listModel);
    s.listView->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One row at a time, matching EliminaDallaLista, which removes just the current row.
    s.listView->setSelectionMode(QAbstractItemView::SingleSelection);
    s.listView->horizontalHeader()->setStretchLastSection(true);
    s.listView->installEventFilter(this);
    return s.listView;
}

// The lambdas keep a reference to s for as long as the menu exists, so s must be one of the
// dialog's own members, veicoli or conducenti, and not a local copy.
void TdlgVericheIncrociate::buildPopup(Side &s, QWidget *choicePage)
{
    s.popup = new QMenu(this);
    s.actAggiungi = s.popup->addAction(QStringLiteral("Aggiungi alla lista"), this, [this, &s] { AggiungiAllaLista(s); });
    s.actSelezionaTutti = s.popup->addAction(QStringLiteral("Seleziona tutti"), this, [&s] { s.model->checkAll(true); });
    s.actAnnullaSelezione = s.popup->addAction(QStringLiteral("Annulla selezione"), this, [&s] { s.model->checkAll(false); });
    s.actMostra = s.popup->addAction(QStringLiteral("Mostra lista"), this, [this, &s] { MostraLista(s); });
    s.popup->addSeparator();
    s.actRitorna = s.popup->addAction(QStringLiteral("Ritorna alla selezione"), this, [this, &s] { RitornaAllaSelezione(s); });
    s.actElimina = s.popup->addAction(QStringLiteral("Elimina dalla lista"), this, [this, &s] { EliminaDallaLista(s); });
    s.actCancella = s.popup->addAction(QStringLiteral("Cancella lista"), this, [this, &s] { CancellaLista(s); });
    // The choosing commands on the list to choose from, the list's own on the working list.
    connect(s.popup, &QMenu::aboutToShow, this, [this, &s, choicePage] {
        // Worked out at each opening, because the same menu serves both pages. actCancella is in
        // neither group, so "Cancella lista" stays available on both.
        const bool choosing = pages->currentWidget() == choicePage;
        for (QAction *a : {s.actAggiungi, s.actMostra, s.actSelezionaTutti, s.actAnnullaSelezione})
            a->setEnabled(choosing);
        for (QAction *a : {s.actRitorna, s.actElimina})
            a->setEnabled(!choosing);
    });
    popupOn(s.grid, s.popup);
    popupOn(s.listView, s.popup);
}

void TdlgVericheIncrociate::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // A dialog can be hidden and shown again; the flag limits the reset to the first time, so
    // working lists and ticks survive a later show.
    if (!m_shownOnce)
        FormShow();
}

void TdlgVericheIncrociate::FormShow()
{
    // Set here and not in showEvent, so that a direct call of FormShow before the window appears
    // also counts and is not repeated.
    m_shownOnce = true;
    pages->setCurrentWidget(pageElencoVeicoli);
    rbPdf->setChecked(true);
    gridVehicles->rebuild();
    gridDrivers->rebuild();
    for (Side *s : {&veicoli, &conducenti}) {
        s->list.clear();
        s->listModel->reload();
    }
}

int TdlgVericheIncrociate::AggiungiAllaLista(Side &s)
{
    // Ticked rows win; the current row is taken only when nothing is ticked, and a negative
    // currentDataRow means there is none. With neither, the empty selection still goes through and
    // the message reports the count.
    QList<int> rows = s.model->checkedRows();
    if (rows.isEmpty() && s.grid->currentDataRow() >= 0)
        rows << s.grid->currentDataRow();
    // Returns how many rows really went in: with three ticked and one of them already in the
    // working list, added is 2.
    const int added = RegisterWork::addToWorkingList(s.list, *s.model, rows, s.from);
    s.listModel->reload();
    userInteraction().information(s.addedText.arg(added));
    // Comes after the rows were read. Left ticked, they would be offered again at the next
    // addition, together with those ticked after a new filter.
    s.model->checkAll(false);
    return added;
}

void TdlgVericheIncrociate::EliminaDallaLista(Side &s)
{
    // Goes by the current row of the working list's view and asks nothing, unlike CancellaLista.
    s.list.removeRow(s.listView->currentIndex().row());
    s.listModel->reload();
}

void TdlgVericheIncrociate::CancellaLista(Side &s)
{
    if (!userInteraction().question(s.clearQuestion))
        return;
    s.list.clear();
    s.listModel->reload();
}

void TdlgVericheIncrociate::MostraLista(Side &s) { pages->setCurrentWidget(s.listView); }

void TdlgVericheIncrociate::RitornaAllaSelezione(Side &s)
{
    // A Side does not hold its choice page, so the address tells which one it is: anything other
    // than veicoli is treated as the drivers.
    pages->setCurrentWidget(&s == &veicoli ? pageElencoVeicoli : pageElencoConducenti);
}

void TdlgVericheIncrociate::ResetVeicoliConducenti()
{
    if (!userInteraction().question(QStringLiteral("Si è sicuri di voler cancellare le liste ?")))
        return;
    for (Side *s : {&veicoli, &conducenti}) {
        s->list.clear();
        s->listModel->reload();
        // The ticks must go as well: with the working lists empty, sceltaVerifica would fall back
        // on them and the next check would still run on the old choice.
        s->model->checkAll(false);
    }
}

bool TdlgVericheIncrociate::sceltaVerifica(VerificheInput &in)
{
    // Read before the rows, so a period that is refused ends the call before any row gets ticked.
    if (!periodo->readPeriod(in.dal, in.al))
        return false;
    // The working list, else the ticked rows, else the current row (ticked, so that the user
    // sees which one was taken).
    auto rowsOf = [](Side &s) {
        // Takes the ticks from the model, so more than one row can come back; the fallback to the
        // current row yields one at most, and none when the grid has no current row.
        QList<int> rows = s.model->checkedRows();
        if (rows.isEmpty() && s.grid->currentDataRow() >= 0) {
            s.model->setChecked(s.grid->currentDataRow(), true);
            rows << s.grid->currentDataRow();
        }
        return rows;
    };
    // Both lists are appended to below, so they are emptied first in case the caller passes an
    // input used before.
    in.vehicles.clear();
    in.drivers.clear();
    // Each side is decided on its own: a vehicle working list can be combined with ticked drivers.
    // With three vehicles in the list and five rows ticked in the grid, the three are checked and
    // the ticks are ignored.
    if (veicoli.list.rowCount() > 0) {
        for (int r = 0; r < veicoli.list.rowCount(); ++r)
            in.vehicles << veicoli.list.asText(r, 1);
    } else {
        for (int r : rowsOf(veicoli))
            in.vehicles << QVehicles->text(r, QStringLiteral("VEHICLE_REGISTRATION_NUMBER"));
    }
    if (conducenti.list.rowCount() > 0) {
        for (int r = 0; r < conducenti.list.rowCount(); ++r)
            in.drivers.push_back({conducenti.list.asInt(r, 0), conducenti.list.asText(r, 1), conducenti.list.asText(r, 2),
                                  conducenti.list.asText(r, 3)});
    } else {
        // The values must follow the same order as in the branch above: key, card number, surname,
        // first name. The key comes from the grid row here and from column 0 there.
        for (int r : rowsOf(conducenti))
            in.drivers.push_back({int(QDrivers->keyOfRow(r)), QDrivers->text(r, QStringLiteral("CARD_NUMBER")),
                                  QDrivers->text(r, QStringLiteral("SURNAME")), QDrivers->text(r, QStringLiteral("FIRST_NAME"))});
    }
    // A check needs both sides. When both are empty, only the message about the vehicles is shown.
    if (in.vehicles.isEmpty() || in.drivers.empty()) {
        userInteraction().information(in.vehicles.isEmpty() ? QStringLiteral("Nessun veicolo da verificare.")
                                                            : QStringLiteral("Nessun conducente da verificare."));
        return false;
    }
    return true;
}

// Common path of the two checks; the flag picks both the calculation and its report, which must
// belong together because each report prints what its own check put in verifiche.
bool TdlgVericheIncrociate::runCheck(bool veicoliConducenti)
{
    VerificheInput in;
    if (!sceltaVerifica(in))
        return false;
    try {
        // Declared inside the try block so that it is destroyed before the catch body runs: the
        // wait cursor's scope is over by the time the warning opens.
        const WaitCursor wait;
        if (veicoliConducenti)
            verifiche.veicoliConducenti(in);
        else
            verifiche.conducentiVeicoli(in);
    } catch (const DbError &e) {
        userInteraction().warning(QStringLiteral("Impossibile eseguire la verifica.\n%1").arg(e.message()));
        return false;
    }
    ReportEngine &rep = frxRep1();
    const bool prepared =
        veicoliConducenti ? verifiche.reportVerifiche1(in.al, in.dal, rep) : verifiche.reportVerifiche2(in.al, in.dal, rep);
    // Nothing goes to the output when the report was not prepared, and the caller gets false.
    if (!prepared)
        return false;
    // The format is read only now, after the check has run; the result of the output call becomes
    // the result of the check.
    return rbPdf->isChecked() ? myShowReport(rep) : myShowReportExcel(rep);
}

bool TdlgVericheIncrociate::VeicoliConducenti() { return runCheck(true); }

bool TdlgVericheIncrociate::ConducentiVeicoli() { return runCheck(false); }

bool TdlgVericheIncrociate::eventFilter(QObject *watched, QEvent *e)
{
    // Keypad "+" works only on a grid to choose from and keypad "-" only on a working list.
    // Returning true consumes the key, so the view does not handle it as well; all other events go
    // on to QDialog.
    for (Side *s : {&veicoli, &conducenti}) {
        if (watched == s->grid && keypad(e, Qt::Key_Plus)) {
            AggiungiAllaLista(*s);
            return true;
        }
        if (watched == s->listView && keypad(e, Qt::Key_Minus)) {
            EliminaDallaLista(*s);
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}
