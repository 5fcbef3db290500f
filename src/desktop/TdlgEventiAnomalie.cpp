/*
 * Turns a choice of vehicles, a period and an output format into vehicle reports. The report
 * commands get their vehicles from selectedVehicles(), which works through the ticks of the
 * vehicles grid even when the print list decides, then read the period and hand a builder to
 * runReport() or runSummary(). The events report takes two commands: the scan fills flags and
 * enables "Esegui", which prints the types still flagged and disables itself again. An empty
 * vehicle list, an empty choice or a refused period ends a command early. The pages are built
 * upper half first, because the lower half touches a button the upper one creates.
 */
#include "desktop/TdlgEventiAnomalie.h"

#include "archive/db/DbError.h"
#include "core/Clock.h"
#include "core/Codec.h"
#include "core/DesktopService.h"
#include "core/Interaction.h"
#include "desktop/DueLegend.h"
#include "desktop/FormatBox.h"
#include "desktop/MemTableModel.h"
#include "desktop/PeriodBox.h"
#include "desktop/TDataGrid.h"
#include "registers/GridModel.h"
#include "registers/RegisterWork.h"
#include "registers/VehicleRegister.h"
#include "reports/ReportOutputs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Indexed by the group number of typeGroups(); with the entry number behind it this gives the
// object name of a check box, so group 1, entry 2 is "cbxAnomalia2".
const char *const boxPrefix[5] = {"cbxEvent", "cbxAnomalia", "cbxAnomalieSens", "cbxGuasto", "cbxGuastiCarta"};

// Accepts the key only from the numeric keypad: the plus and minus of the main keyboard lack
// KeypadModifier and go on to the grid as usual.
bool keypad(QEvent *e, Qt::Key key)
{
    // The type must be checked before the cast below, as only a key event may be read as a
    // QKeyEvent.
    if (e->type() != QEvent::KeyPress)
        return false;
    auto *k = static_cast<QKeyEvent *>(e);
    return k->key() == key && (k->modifiers() & Qt::KeypadModifier);
}

} // namespace

TdlgEventiAnomalie::TdlgEventiAnomalie(QWidget *parent)
    : QDialog(parent),
      mtLista(QStringLiteral("mtLista"), {{QStringLiteral("VEHICLES_ID"), MemTable::Type::Int}, {QStringLiteral("NAME"), MemTable::Type::Text}})
{
    setObjectName(QStringLiteral("dlgEventiAnomalie"));
    setWindowTitle(QStringLiteral("Eventi ed Anomalie"));
    resize(1180, 860);
    auto *split = new QSplitter(Qt::Vertical, this);
    // buildUpper() has to come first: it creates btnEseguiAnomalie, which buildLower() uses.
    split->addWidget(buildUpper());
    split->addWidget(buildLower());
    // Extra height goes to the vehicles and types, while the lower half with the commands keeps
    // its size.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    // An idle bar needs a range that is not 0 to 0, which Qt would draw as a moving busy
    // indicator.
    progressBar->setRange(0, 1);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);
    layout->addWidget(progressBar);
}

// The engine's datasets may read tables of this dialog's reports.
TdlgEventiAnomalie::~TdlgEventiAnomalie() { frxRep1().clearDatasets(); }

QWidget *TdlgEventiAnomalie::buildUpper()
{
    auto *group = new QGroupBox(QStringLiteral("Elenco Veicoli"), this);
    pagine0 = new QTabWidget(group);
    pagine0->setObjectName(QStringLiteral("pagine0"));

    pageElenco = new QWidget(pagine0);
    QVehicles = new GridModel(VehicleRegister::vehiclesQuery(), VehicleRegister::reportsColumns(), this);
    QVehicles->setCheckable(true);
    QVehicles->setRowColor(VehicleRegister::downloadDueColor);
    gridVehicles = new TDataGrid(QVehicles, pageElenco);
    gridVehicles->setObjectName(QStringLiteral("gridVehicles"));
    // The filter sees the grid's keys before the grid does, which lets eventFilter() take the
    // keypad plus.
    gridVehicles->installEventFilter(this);
    auto *el = new QVBoxLayout(pageElenco);
    el->addWidget(gridVehicles, 1);
    el->addLayout(downloadDueLegend(pageElenco));
    pagine0->addTab(pageElenco, QStringLiteral("Elenco veicoli"));

    // The types page is created as a child of pagine0, so the tab widget must exist by now.
    pageEventi = buildTypesPage();
    pagine0->addTab(pageEventi, QStringLiteral("Eventi/Anomalie"));

    pageLista = new QWidget(pagine0);
    mtListaModel = new MemTableModel(mtLista, {{QStringLiteral("NAME"), QStringLiteral("Targa veicolo")}}, this);
    gridLista = new QTableView(pageLista);
    gridLista->setObjectName(QStringLiteral("gridLista"));
    gridLista->setModel(mtListaModel);
    gridLista->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridLista->horizontalHeader()->setStretchLastSection(true);
    gridLista->installEventFilter(this);
    auto *ll = new QVBoxLayout(pageLista);
    ll->addWidget(gridLista);
    pagine0->addTab(pageLista, QStringLiteral("Lista di stampa"));

    popup = new QMenu(this);
    actAggiungi = popup->addAction(QStringLiteral("Aggiungi alla lista"), this, &TdlgEventiAnomalie::AggiungiAllaLista);
    actElimina = popup->addAction(QStringLiteral("Elimina dalla lista"), this, &TdlgEventiAnomalie::EliminaDallaLista);
    actCancella = popup->addAction(QStringLiteral("Cancella lista"), this, &TdlgEventiAnomalie::CancellaLista);
    popup->addSeparator();
    actMostra = popup->addAction(QStringLiteral("Mostra lista"), this, [this] { pagine0->setCurrentWidget(pageLista); });
    actRitorna = popup->addAction(QStringLiteral("Ritorna alla selezione"), this, [this] { pagine0->setCurrentWidget(pageElenco); });
    connect(popup, &QMenu::aboutToShow, this, &TdlgEventiAnomalie::updatePopup);
    // Both grids share one menu. The casts give the list a single element type, and the menu is
    // adapted to the page in front each time it opens.
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(gridVehicles), static_cast<QAbstractItemView *>(gridLista)}) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        // Views that scroll report this position relative to their viewport, so it is mapped from
        // there and not from the view itself.
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view](const QPoint &p) { popup->popup(view->viewport()->mapToGlobal(p)); });
    }

    auto *l = new QVBoxLayout(group);
    l->addWidget(pagine0);
    return group;
}

// Builds one check box per event or fault type and stores it in typeBoxes under the same group and
// entry numbers that flags uses. Both indexes must stay in step, because setTypeBoxesFromFlags()
// and the click handler address the two by position.
QWidget *TdlgEventiAnomalie::buildTypesPage()
{
    auto *page = new QWidget(pagine0);
    auto *inner = new QWidget;
    auto *stack = new QVBoxLayout(inner);
    stack->setContentsMargins(4, 2, 4, 2);
    stack->setSpacing(2);
    const auto &groups = typeGroups();
    // One group under the other, each in as many columns as the page's width takes.
    const int columns[5] = {3, 3, 4, 4, 4};
    for (int g = 0; g < 5; ++g) {
        auto *box = new QGroupBox(groups[size_t(g)].title, inner);
        box->setObjectName(QString::fromLatin1(groups[size_t(g)].name));
        auto *bl = new QGridLayout(box);
        bl->setContentsMargins(6, 2, 6, 2);
        bl->setVerticalSpacing(0);
        const int n = groups[size_t(g)].entries();
        // Rounds up so that no entry falls outside the columns: 10 entries in 3 columns give (10 +
        // 2) / 3 = 4 per column. Entries run down a column first, so entry 5 lands in row 1,
        // column 1.
        const int perColumn = (n + columns[g] - 1) / columns[g];
        for (int e = 0; e < n; ++e) {
            auto *cb = new QCheckBox(groups[size_t(g)].captions[e], box);
            cb->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(boxPrefix[g])).arg(e));
            // A box stays disabled until a scan has found its type.
            cb->setEnabled(false);
            // clicked comes from the user only, not from setChecked(), so filling the boxes from
            // flags does not write back into flags.
            connect(cb, &QCheckBox::clicked, this, [this, g, e](bool on) { flags.set(g, e, on); });
            bl->addWidget(cb, e % perColumn, e / perColumn);
            typeBoxes[size_t(g)].push_back(cb);
        }
        for (int c = 0; c < columns[g]; ++c)
            bl->setColumnStretch(c, 1);
        stack->addWidget(box);
    }
    stack->addStretch(1);
    auto *scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    // The scroll area takes ownership of inner, which was created without a parent.
    scroll->setWidget(inner);
    btnEseguiAnomalie = new QPushButton(QStringLiteral("Esegui"), page);
    btnEseguiAnomalie->setObjectName(QStringLiteral("btnEseguiAnomalie"));
    connect(btnEseguiAnomalie, &QPushButton::clicked, this, &TdlgEventiAnomalie::btnEseguiAnomalieClick);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnEseguiAnomalie);
    auto *l = new QVBoxLayout(page);
    l->addWidget(scroll, 1);
    l->addLayout(buttons);
    return page;
}

QWidget *TdlgEventiAnomalie::buildLower()
{
    pagine = new QTabWidget(this);
    pagine->setObjectName(QStringLiteral("pagine"));
    auto *page = new QWidget(pagine);
    // The tab widget has a single page and its tab bar is hidden, so it shows as a plain panel.
    pagine->addTab(page, QString());
    pagine->tabBar()->hide();

    auto *sel = new QGroupBox(QStringLiteral("Selezione (solo per rapporto eventi e anomalie)"), page);
    cbEventi = new QCheckBox(QStringLiteral("Eventi"), sel);
    cbAnomalie = new QCheckBox(QStringLiteral("Anomalie"), sel);
    cbVelocita = new QCheckBox(QStringLiteral("Superamento della velocità"), sel);
    cbOut = new QCheckBox(QStringLiteral("Opzione OUT"), sel);
    auto *sl = new QVBoxLayout(sel);
    // All four start ticked, so selez() is not 0 until the user clears every box.
    for (QCheckBox *cb : {cbEventi, cbAnomalie, cbVelocita, cbOut}) {
        cb->setChecked(true);
        sl->addWidget(cb);
    }
    sl->addStretch(1);

    period = new PeriodBox(page);
    // The period list ends on 23:59 of its last day, as does a date typed without a time.
    period->eAl->setTimeOfDay(23, 59);
    chkFileSep = new QCheckBox(QStringLiteral("Crea un file per ogni veicolo"), period);
    chkFileSep->setObjectName(QStringLiteral("chkFileSep"));
    period->layout->addWidget(chkFileSep, 3, 0, 1, -1);

    auto *reports = new QGroupBox(QStringLiteral("Rapporti"), page);
    btnEventi = new QPushButton(QStringLiteral("Eventi e anomalie"), reports);
    btnVelocita = new QPushButton(QStringLiteral("Velocità istantanea"), reports);
    btnAttivita = new QPushButton(QStringLiteral("Attività veicolo"), reports);
    btnGNSS = new QPushButton(QStringLiteral("Report GNSS"), reports);
    auto *rl = new QVBoxLayout(reports);
    for (QPushButton *b : {btnEventi, btnVelocita, btnAttivita, btnGNSS}) {
        // Push buttons in a QDialog are auto-default, so without this the Enter key, pressed in a
        // date field for example, could start a report.
        b->setAutoDefault(false);
        b->setMinimumWidth(170);
        rl->addWidget(b);
    }
    rl->addStretch(1);
    btnEseguiAnomalie->setAutoDefault(false);
    connect(btnEventi, &QPushButton::clicked, this, &TdlgEventiAnomalie::btnEventiAnomalieClick);
    connect(btnVelocita, &QPushButton::clicked, this, &TdlgEventiAnomalie::btnVelocitaClick);
    connect(btnAttivita, &QPushButton::clicked, this, &TdlgEventiAnomalie::btnAttivitaClick);
    connect(btnGNSS, &QPushButton::clicked, this, &TdlgEventiAnomalie::btnGNSSClick);
    // A report whose builder has not landed stays visible but disabled.
    using C = VehicleReportCode;
    const auto available = [](C c) { return vehicleReportEntry(c)->available(); };
    // This button and the next each stand for two report variants and are enabled when either
    // exists; availableEntry() checks the variant again once the user has picked it.
    btnVelocita->setEnabled(available(C::VelocitaMin) || available(C::VelocitaSec));
    btnAttivita->setEnabled(available(C::AttivitaDettaglio) || available(C::AttivitaPeriodo));
    btnGNSS->setEnabled(available(C::Gnss));

    auto *formato = formatBox(page, rbPdf, rbExcel);

    auto *row = new QHBoxLayout(page);
    row->addWidget(sel);
    row->addWidget(period);
    row->addWidget(reports);
    row->addWidget(formato);
    row->addStretch(1);
    return pagine;
}

// A dialog can receive show events more than once. Only the first runs FormShow(), since a repeat
// would empty the print list the user has built.
void TdlgEventiAnomalie::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

void TdlgEventiAnomalie::FormShow()
{
    // Set here as well, so that a direct call before the dialog is shown is not repeated by
    // showEvent().
    m_shownOnce = true;
    pagine->setCurrentIndex(0);
    rbPdf->setChecked(true);
    setVehicleFilter(0);
    // "Esegui" needs the types of a scan, so it stays off until btnEventiAnomalieClick() has
    // succeeded.
    btnEseguiAnomalie->setEnabled(false);
    pagine0->setCurrentWidget(pageElenco);
    mtLista.clear();
    // The model does not follow mtLista by itself: each change of the table in this class ends
    // with a reload().
    mtListaModel->reload();
}

// With 0 the list is rebuilt and no row is looked up, as FormShow() does on opening.
void TdlgEventiAnomalie::setVehicleFilter(int selectedId)
{
    gridVehicles->rebuild();
    if (selectedId > 0)
        gridVehicles->setCurrentDataRow(QVehicles->rowOfKey(selectedId));
}

// Adding and showing the list make sense on the vehicles page, removing and returning on the list
// page. actCancella is not touched and works from both.
void TdlgEventiAnomalie::updatePopup()
{
    const bool onList = pagine0->currentWidget() == pageLista;
    const bool onVehicles = pagine0->currentWidget() == pageElenco;
    actAggiungi->setEnabled(onVehicles);
    actMostra->setEnabled(onVehicles);
    actRitorna->setEnabled(onList);
    actElimina->setEnabled(onList);
}

bool TdlgEventiAnomalie::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == gridVehicles && keypad(e, Qt::Key_Plus)) {
        AggiungiAllaLista();
        // Returning true consumes the key, so the grid does not also react to it.
        return true;
    }
    if (watched == gridLista && keypad(e, Qt::Key_Minus)) {
        EliminaDallaLista();
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

// Ticked rows win; the current row counts only when nothing is ticked. The message is shown even
// when the count is 0.
void TdlgEventiAnomalie::AggiungiAllaLista()
{
    QList<int> rows = QVehicles->checkedRows();
    if (rows.isEmpty() && gridVehicles->currentDataRow() >= 0)
        rows << gridVehicles->currentDataRow();
    int added = 0;
    for (int r : rows) {
        const VehicleRegister::VehicleRef v = VehicleRegister::vehicleAt(*QVehicles, r);
        bool present = false;
        // Searches the whole list by vehicle id, including the rows appended earlier in this loop,
        // so a vehicle is listed once. With three ticked and one of them already listed, the
        // message says 2.
        for (int i = 0; i < mtLista.rowCount() && !present; ++i)
            present = mtLista.asInt(i, 0) == v.id;
        if (v.id <= 0 || present)
            continue;
        mtLista.append({v.id, v.vrn});
        ++added;
    }
    mtListaModel->reload();
    userInteraction().information(QStringLiteral("%1 veicoli sono stati aggiunti alla lista di stampa").arg(added));
    QVehicles->checkAll(false);
}

void TdlgEventiAnomalie::EliminaDallaLista()
{
    // The row in the view is taken as the row in mtLista. It is -1 when nothing is current, and
    // then nothing is removed.
    const int row = gridLista->currentIndex().row();
    if (row < 0 || row >= mtLista.rowCount())
        return;
    // The table is refilled from a copy without the chosen row, which keeps the order of the
    // others. The copy must be made before clear().
    const MemTable kept = mtLista;
    mtLista.clear();
    for (int r = 0; r < kept.rowCount(); ++r)
        if (r != row)
            mtLista.append({kept.value(r, 0), kept.value(r, 1)});
    mtListaModel->reload();
}

void TdlgEventiAnomalie::CancellaLista()
{
    mtLista.clear();
    mtListaModel->reload();
}

int TdlgEventiAnomalie::selez() const
{
    // Each ticked box adds its own bit: with only "Eventi" and "Opzione OUT" ticked the result is
    // Selez::Eventi | Selez::Out. A result of 0 means nothing is selected, which the callers
    // refuse.
    return (cbEventi->isChecked() ? Selez::Eventi : 0) | (cbAnomalie->isChecked() ? Selez::Anomalie : 0) |
           (cbVelocita->isChecked() ? Selez::Velocita : 0) | (cbOut->isChecked() ? Selez::Out : 0);
}

bool TdlgEventiAnomalie::excel() const { return rbExcel->isChecked(); }

// Changes the grid as well as reading it. A filled print list clears the filters and sort markers
// and is turned into ticks; the result is then built from the ticked rows, so both ways of
// choosing share the rest of the method. Callers take an empty result as the end of the command.
std::vector<VehicleReportInput> TdlgEventiAnomalie::selectedVehicles()
{
    QList<int> rows;
    if (mtLista.rowCount() > 0) {
        // The print list decides, in the list's default order, whatever the filters show.
        QVehicles->clearFilters();
        QVehicles->clearSortMarkers();
        gridVehicles->gridHeader()->syncFilters();
        if (!gridVehicles->rebuild()) // the user was told why
            return {};
        QVehicles->fetchAll();
        for (int r = 0; r < mtLista.rowCount(); ++r) {
            const int row = QVehicles->rowOfKey(mtLista.asInt(r, 0));
            // A listed vehicle that the rebuilt grid does not contain is passed over.
            if (row >= 0)
                QVehicles->setChecked(row, true);
        }
    }
    if (QVehicles->rowCount() == 0)
        return {};
    rows = QVehicles->checkedRows();
    if (rows.isEmpty()) {
        // Without a current row the index is negative and max() picks row 0, which exists because
        // an empty grid has already returned. The row is ticked too, so the grid shows which
        // vehicle was used.
        const int current = std::max(0, gridVehicles->currentDataRow());
        QVehicles->setChecked(current, true);
        rows << current;
    }
    std::vector<VehicleReportInput> out;
    for (int r : rows)
        out.push_back(VehicleRegister::reportInput(*QVehicles, r));
    return out;
}

bool TdlgEventiAnomalie::readPeriod(TDateTime &dal, TDateTime &al) { return period->readPeriod(dal, al); }

// Two results count here: true with an empty folder means one common output, while false means the
// user cancelled and the caller must stop.
bool TdlgEventiAnomalie::chooseFolder(QString &folder)
{
    folder.clear();
    if (!chkFileSep->isChecked())
        return true;
    const QString chosen = userInteraction().chooseFolder(QStringLiteral("Cartella dei file dei veicoli"), lastSelectPath);
    if (chosen.isEmpty())
        return false;
    // cleanPath() drops a trailing slash before one is added, so "/a/b" and "/a/b/" both become
    // "/a/b/" and a file name can be appended directly.
    folder = QDir::cleanPath(chosen) + u'/';
    lastSelectPath = folder;
    return true;
}

// Expects at least one vehicle, with the period already written into each input. Preparing and
// delivering use the same batch settings, so folder and format cannot differ between the two
// steps.
void TdlgEventiAnomalie::runReport(std::vector<VehicleReportInput> vehicles, const VehicleReportBuilder &build,
                                   const QString &code, const QString &folder)
{
    VehicleBatch batch;
    batch.code = code;
    batch.folder = folder;
    batch.excel = excel();
    batch.progressTitle = windowTitle();
    // The total is set again with each step because the batch reports it, and the bar then follows
    // the batch's own count.
    batch.stepped = [this](int done, int total) {
        progressBar->setRange(0, total);
        progressBar->setValue(done);
    };
    progressBar->setRange(0, int(vehicles.size()));
    progressBar->setValue(0);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const BatchOutcome out = runVehicleBatch(vehicles, build, batch, frxRep1());
    // The normal cursor returns before deliver(), which may need the user.
    QApplication::restoreOverrideCursor();
    ReportBatch(vehicleBatchOptions(batch), frxRep1()).deliver(out);
    progressBar->setValue(0);
}

void TdlgEventiAnomalie::setTypeBoxesFromFlags(bool enable)
{
    for (int g = 0; g < 5; ++g)
        for (int e = 0; e < int(typeBoxes[size_t(g)].size()); ++e) {
            QCheckBox *cb = typeBoxes[size_t(g)][size_t(e)];
            const bool on = flags.get(g, e);
            cb->setChecked(on);
            // A type the scan did not find stays unticked and disabled. The user can therefore
            // drop found types and take them back, but cannot ask for one that was not found.
            cb->setEnabled(enable && on);
        }
}

// First step of the events report: it looks for the types in the chosen vehicles and period and
// offers them, without printing anything.
void TdlgEventiAnomalie::btnEventiAnomalieClick()
{
    const std::vector<VehicleReportInput> vehicles = selectedVehicles();
    if (vehicles.empty())
        return;
    // The old result goes before the checks, so a command that ends early leaves no boxes ticked
    // from an earlier scan.
    flags.clear();
    setTypeBoxesFromFlags(false);
    const int s = selez();
    if (s == 0) {
        userInteraction().information(QStringLiteral("Bisogna selezionare almeno una voce."));
        return;
    }
    TDateTime dal, al;
    if (!readPeriod(dal, al))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString failure;
    try {
        // One set of flags serves all vehicles, so the page offers the types of the whole
        // selection and not one page per vehicle.
        for (const VehicleReportInput &v : vehicles)
            scanEventiAnomalieV(v.vrn, dal, al, s, flags);
    } catch (const DbError &e) {
        // The text is kept and shown after the cursor is restored, so the message does not appear
        // under a wait cursor.
        failure = e.message();
    }
    QApplication::restoreOverrideCursor();
    if (!failure.isEmpty()) {
        // Vehicles scanned before the error may already have set flags; a partial result is
        // dropped and not offered.
        flags.clear();
        userInteraction().warning(QStringLiteral("Errore durante la ricerca degli eventi e delle anomalie:\n%1").arg(failure));
        return;
    }
    setTypeBoxesFromFlags(true);
    pagine0->setCurrentWidget(pageEventi);
    btnEseguiAnomalie->setEnabled(true);
}

// Second step of the events report. Vehicles, period and "Selezione" are read afresh; only the
// types come from the scan and the user's clicks on the boxes.
void TdlgEventiAnomalie::btnEseguiAnomalieClick()
{
    std::vector<VehicleReportInput> vehicles = selectedVehicles();
    if (vehicles.empty())
        return;
    TDateTime dal, al;
    if (!readPeriod(dal, al))
        return;
    QString folder;
    if (!chooseFolder(folder))
        return;
    const int s = selez();
    if (s == 0) {
        userInteraction().information(QStringLiteral("Bisogna selezionare almeno una voce."));
        return;
    }
    for (VehicleReportInput &v : vehicles) {
        v.dal = dal;
        v.al = al;
    }
    runReport(std::move(vehicles), eventiAnomalieBuilder({flags, s}), vehicleReportEntry(VehicleReportCode::Eventi)->fileCode, folder);
    pagine0->setCurrentWidget(pageElenco);
    // Each print uses up its scan: the next events report has to start from
    // btnEventiAnomalieClick() again.
    btnEseguiAnomalie->setEnabled(false);
}

namespace {
// Returns null after telling the user, so callers only have to stop. The check is needed although
// buttons are disabled, because one variant behind an enabled button may still lack its builder.
const VehicleReportEntry *availableEntry(VehicleReportCode code)
{
    const VehicleReportEntry *e = vehicleReportEntry(code);
    if (!e->available()) {
        userInteraction().information(QStringLiteral("Questo rapporto non è ancora disponibile."));
        return nullptr;
    }
    return e;
}
} // namespace

void TdlgEventiAnomalie::btnVelocitaClick()
{
    std::vector<VehicleReportInput> vehicles = selectedVehicles();
    if (vehicles.empty())
        return;
    TDateTime dal, al;
    if (!readPeriod(dal, al))
        return;
    // An empty text means the period is accepted. It is tested before the folder and the type are
    // asked for, so the user does not answer those in vain.
    if (const QString problem = VehicleReports::speedPeriodProblem(dal, al); !problem.isEmpty()) {
        userInteraction().information(problem);
        return;
    }
    QString folder;
    if (!chooseFolder(folder))
        return;
    const auto chosen = userInteraction().chooseItem(VehicleReports::TitoloTipo, VehicleReports::IstruzioneTipo,
                                                     VehicleReports::tipoVelocitaChoices());
    if (!chosen)
        return;
    const VehicleReportEntry *e =
        availableEntry(VehicleReports::isChoiceA(*chosen) ? VehicleReportCode::VelocitaMin : VehicleReportCode::VelocitaSec);
    if (!e)
        return;
    for (VehicleReportInput &v : vehicles) {
        // Without "Al:" the report covers the day of "Dal:".
        v.dal = dal;
        v.al = al.isZero() ? dal : al;
    }
    runReport(std::move(vehicles), e->build, e->fileCode, folder);
}

// The detailed variant runs vehicle by vehicle through runReport(); the period variant makes a
// single report of all vehicles through runSummary() and the entry's buildList.
void TdlgEventiAnomalie::btnAttivitaClick()
{
    std::vector<VehicleReportInput> vehicles = selectedVehicles();
    if (vehicles.empty())
        return;
    TDateTime dal, al;
    if (!readPeriod(dal, al))
        return;
    const auto chosen = userInteraction().chooseItem(VehicleReports::TitoloTipo, VehicleReports::IstruzioneTipo,
                                                     VehicleReports::tipoAttivitaChoices());
    if (!chosen)
        return;
    const bool detailed = VehicleReports::isChoiceA(*chosen);
    const VehicleReportEntry *e = availableEntry(detailed ? VehicleReportCode::AttivitaDettaglio : VehicleReportCode::AttivitaPeriodo);
    if (!e)
        return;
    QString folder;
    if (!chooseFolder(folder))
        return;
    if (detailed) {
        for (VehicleReportInput &v : vehicles) {
            v.dal = dal;
            v.al = al;
        }
        runReport(std::move(vehicles), e->build, e->fileCode, folder);
        return;
    }
    // The summary covers the print list; an empty one first takes the vehicles selected.
    if (mtLista.rowCount() == 0) {
        // These rows stay in the print list afterwards. Two ticked vehicles become two listed
        // ones, and later report commands use them until the list is changed or emptied.
        for (const VehicleReportInput &v : vehicles)
            mtLista.append({v.vehicleId, v.vrn});
        mtListaModel->reload();
    }
    runSummary(e->buildList, dal, al, folder);
}

// Reads its vehicles from mtLista and not from a parameter, so the caller must have filled the
// list. An empty folder shows the report; otherwise it is saved there under a name built from the
// current local time.
void TdlgEventiAnomalie::runSummary(const VehicleListReportBuilder &build, TDateTime dal, TDateTime al, const QString &folder)
{
    std::vector<VehicleReportInput> list;
    for (int r = 0; r < mtLista.rowCount(); ++r) {
        VehicleReportInput in;
        in.vehicleId = mtLista.asInt(r, 0);
        in.vrn = mtLista.asText(r, 1);
        in.dal = dal;
        in.al = al;
        list.push_back(in);
    }
    QString why;
    bool ok = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // Failure arrives in two ways, a false result with its reason in why or a DbError, and
        // both end in the same warning below.
        ok = build(list, frxRep1(), &why);
    } catch (const DbError &e) {
        why = e.message();
    }
    QApplication::restoreOverrideCursor();
    if (!ok) {
        userInteraction().warning(QStringLiteral("Il rapporto non è stato preparato:\n%1").arg(why));
        return;
    }
    if (folder.isEmpty()) {
        excel() ? myShowReportExcel(frxRep1()) : myShowReport(frxRep1());
        return;
    }
    // An empty path means no file could be claimed, with the reason in why.
    const QString path = ReportBatch::claimFile(folder, VehicleReports::summaryStem(appClock().nowLocal()),
                                                excel() ? QStringLiteral(".xlsx") : QStringLiteral(".pdf"), &why);
    if (path.isEmpty()) {
        userInteraction().warning(QStringLiteral("Il rapporto non è stato salvato:\n%1").arg(why));
        return;
    }
    // The && order matters: the question about opening the folder is asked only after the save
    // succeeded.
    if ((excel() ? mySaveReportExcel(path, frxRep1()) : mySaveReport(path, frxRep1())) &&
        userInteraction().question(QStringLiteral("Si vuole aprire la cartella con iL file generato ?")))
        desktopService().openFile(folder);
}

void TdlgEventiAnomalie::btnGNSSClick()
{
    std::vector<VehicleReportInput> vehicles = selectedVehicles();
    if (vehicles.empty())
        return;
    TDateTime dal, al;
    if (!readPeriod(dal, al))
        return;
    QString folder;
    if (!chooseFolder(folder))
        return;
    const VehicleReportEntry *e = availableEntry(VehicleReportCode::Gnss);
    if (!e)
        return;
    // The builder is given no period of its own, so every vehicle has to carry it.
    for (VehicleReportInput &v : vehicles) {
        v.dal = dal;
        v.al = al;
    }
    runReport(std::move(vehicles), e->build, e->fileCode, folder);
}
