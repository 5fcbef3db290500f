/*
 * Builds and runs a register window: the list on top, and below it the period filter beside tabs
 * for the activity calendar, the downloads and the working list. The Setup given to the
 * constructor supplies queries, columns and texts. The first show runs FormShow, which loads the
 * list and builds a calendar for its first row. After that, a move in the list reaches
 * currentChanged, which hides the calendar until buildAttivita runs again. LastBuilded, m_built
 * and the calendar's monthsShown flag together say whether what is on screen belongs to the
 * current row, and printing relies on all three.
 */
#include "desktop/TRegisterDialog.h"

#include "archive/Tdm.h"
#include "core/Clock.h"
#include "core/Interaction.h"
#include "desktop/DueLegend.h"
#include "desktop/PeriodBox.h"
#include "desktop/TCalendarGrid.h"
#include "desktop/TDataGrid.h"
#include "desktop/TfrmPreview.h"
#include "reports/ReportEngine.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

// Only the widgets are made here; no list is loaded until FormShow. The grid is connected to
// currentChanged before buildPages has created pages, gridAtt and statusAtt, so nothing may
// rebuild the grid or move its row inside this constructor. The working list is moved out of setup
// first, so the build functions must not read setup.workingList.
TRegisterDialog::TRegisterDialog(Setup setup, QWidget *parent)
    : QDialog(parent), mtLista(std::move(setup.workingList)), m_addedText(setup.addedText), m_searchField(setup.searchField),
      m_searchDigits(setup.searchDigits)
{
    setObjectName(setup.objectName);
    setWindowTitle(setup.caption);
    resize(1180, 780);

    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(buildListGroup(setup));
    auto *lower = new QWidget(split);
    auto *lowerRow = new QHBoxLayout(lower);
    lowerRow->setContentsMargins(0, 0, 0, 0);
    lowerRow->addWidget(buildFilterGroup(setup));
    lowerRow->addWidget(buildPages(setup), 1);
    split->addWidget(lower);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 4);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(split);
}

// The report engine reads mtGriglia through a cursor: it must not outlive the table.
TRegisterDialog::~TRegisterDialog() { frxRep1().clearDatasets(); }

QWidget *TRegisterDialog::buildListGroup(const Setup &s)
{
    auto *group = new QGroupBox(s.listTitle, this);
    toolBar = new QToolBar(group);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    actElimina = toolBar->addAction(QStringLiteral("Elimina"), this, &TRegisterDialog::EliminaSelezionati);
    actEsporta = toolBar->addAction(QStringLiteral("Esporta"), this, &TRegisterDialog::Esporta);
    actSelezionaTutti = toolBar->addAction(QStringLiteral("Seleziona tutti"), this, &TRegisterDialog::SelezionaTutti);
    actAnnullaSelezione = toolBar->addAction(QStringLiteral("Annulla selezione"), this, &TRegisterDialog::AnnullaSelezione);
    actInserisciOsservazioni =
        toolBar->addAction(QStringLiteral("Inserisci Osservazioni"), this, [this] { InserisciOsservazioni(); });

    list = new GridModel(s.query, s.columns, this);
    list->setCheckable(true);
    list->setRowColor(s.rowColor);
    grid = new TDataGrid(list, group);
    grid->setEmptyTexts(s.noRows, s.noMatch);
    // The dialog sees the grid's keys before the grid does; eventFilter handles the shortcuts and
    // the jump by first letter.
    grid->installEventFilter(this);
    connect(grid, &TDataGrid::currentRowChanged, this, &TRegisterDialog::currentChanged);

    popupList = new QMenu(this);
    // This entry deletes the current row alone, even when other rows are checked. The tool bar's
    // "Elimina" goes through EliminaSelezionati, where checked rows come first.
    actPopElimina = popupList->addAction(QStringLiteral("Elimina"), this, &TRegisterDialog::EliminaCorrente);
    actAggiungiLista = popupList->addAction(QStringLiteral("Aggiungi alla lista"), this, &TRegisterDialog::AggiungiAllaLista);
    popupOn(grid, popupList);

    auto *l = new QVBoxLayout(group);
    l->addWidget(toolBar);
    l->addWidget(grid, 1);
    l->addLayout(downloadDueLegend(group));
    return group;
}

QWidget *TRegisterDialog::buildFilterGroup(const Setup &s)
{
    auto *group = new QGroupBox(QStringLiteral("Filtro"), this);
    eDal = new DateField(group);
    eDal->setObjectName(QStringLiteral("eDal"));
    eAl = new DateField(group);
    eAl->setObjectName(QStringLiteral("eAl"));
    // Enter in a date builds the calendar for the period typed, as "Ricarica" does.
    for (DateField *f : {eDal, eAl})
        connect(f, &DateField::applied, this, [this] { buildAttivita(); });
    eOppure = new QComboBox(group);
    eOppure->setObjectName(QStringLiteral("eOppure"));
    eOppure->addItem(QString(), QString());
    for (const auto &[caption, key] : s.periods)
        eOppure->addItem(caption, key);
    connect(eOppure, &QComboBox::activated, this, [this](int i) { applyOppure(eOppure->itemData(i).toString()); });

    auto *vis = new QGroupBox(QStringLiteral("Visualizza"), group);
    rbTutto = new QRadioButton(QStringLiteral("Tutto"), vis);
    rbFiltro = new QRadioButton(QStringLiteral("In base a Filtro"), vis);
    // With "Tutto" chosen, readPeriod ignores both date fields; they count only after a switch to
    // rbFiltro.
    rbTutto->setChecked(true);
    auto *visl = new QVBoxLayout(vis);
    visl->addWidget(rbTutto);
    visl->addWidget(rbFiltro);

    btnRicarica = new QPushButton(QStringLiteral("Ricarica"), group);
    btnStampa = new QPushButton(QStringLiteral("Stampa"), group);
    btnUscita = new QPushButton(QStringLiteral("&Uscita"), group);
    connect(btnRicarica, &QPushButton::clicked, this, [this] { buildAttivita(); });
    connect(btnStampa, &QPushButton::clicked, this, &TRegisterDialog::Stampa);
    connect(btnUscita, &QPushButton::clicked, this, &QDialog::reject);

    auto *g = new QGridLayout(group);
    g->addWidget(new QLabel(QStringLiteral("Dalla data:"), group), 0, 0);
    g->addWidget(eDal, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Alla data:"), group), 1, 0);
    g->addWidget(eAl, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Oppure:"), group), 2, 0);
    g->addWidget(eOppure, 2, 1);
    g->addWidget(vis, 3, 0, 1, 2);
    g->addWidget(btnRicarica, 4, 0, 1, 2);
    g->addWidget(btnStampa, 5, 0, 1, 2);
    // The empty row 6 takes all the spare height, which keeps btnUscita in row 7 at the bottom of
    // the group.
    g->setRowStretch(6, 1);
    g->addWidget(btnUscita, 7, 0, 1, 2);
    filterLayout = g;
    group->setFixedWidth(250);
    return group;
}

QWidget *TRegisterDialog::buildPages(const Setup &s)
{
    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pages"));

    // "Attività": the calendar, its status line and the legend.
    auto *att = new QWidget(pages);
    gridAtt = new TCalendarGrid(calendar, pictures, att);
    gridAtt->setHint(s.calendarHint);
    scrollAtt = new QScrollArea(att);
    scrollAtt->setWidget(gridAtt);
    // The calendar keeps its own size and the area scrolls over it, instead of squeezing it to fit
    // the tab.
    scrollAtt->setWidgetResizable(false);
    statusAtt = new QLabel(att);
    statusAtt->setObjectName(QStringLiteral("statusAtt"));
    statusAtt->setFrameShape(QFrame::StyledPanel);
    connect(gridAtt, &TCalendarGrid::hoverTextChanged, statusAtt, &QLabel::setText);
    connect(gridAtt, &TCalendarGrid::dayActivated, this, [this](const QDate &d) {
        // The day belongs to the calendar on screen, which is the current row's.
        const int row = grid->currentDataRow();
        // LastBuilded is -1 until the first build and keeps the old key after the user moves to
        // another row. Either way the test fails and the day is ignored, so dayActivated never
        // gets a row paired with another row's date.
        if (LastBuilded > 0 && row >= 0 && list->keyOfRow(row) == LastBuilded)
            dayActivated(row, d);
    });
    auto *legendRow = new QHBoxLayout;
    for (const auto &[image, text] : {std::pair{&pictures.bmAtt(), QStringLiteral("Disponibilità/lavoro/guida")},
                                      std::pair{&pictures.bmUno(), QStringLiteral("Riposo")}}) {
        auto *pic = new QLabel(att);
        pic->setPixmap(QPixmap::fromImage(image->scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
        legendRow->addWidget(pic);
        legendRow->addWidget(new QLabel(text, att));
        legendRow->addSpacing(16);
    }
    legendRow->addStretch(1);
    auto *al = new QVBoxLayout(att);
    al->addWidget(scrollAtt, 1);
    al->addLayout(legendRow);
    al->addWidget(statusAtt);
    pages->addTab(att, QStringLiteral("Attività"));

    // The downloads of the current row.
    IBQrDownloadInfo = new GridModel(s.downloadsQuery, s.downloadsColumns, this);
    gridDownloads = new TDataGrid(IBQrDownloadInfo, pages);
    gridDownloads->setObjectName(QStringLiteral("gridDownloads"));
    // Both texts are the same, so the empty grid gives one message whether or not a filter cell is
    // filled.
    gridDownloads->setEmptyTexts(s.noDownloads, s.noDownloads);
    auto *downMenu = new QMenu(this);
    QMenu *open = downMenu->addMenu(QStringLiteral("Apri percorso file..."));
    actOrigine = open->addAction(QStringLiteral("Origine"), this, [this] { openDownloadPath(QStringLiteral("FNAME_SRC")); });
    actBackup = open->addAction(QStringLiteral("Backup"), this, [this] { openDownloadPath(QStringLiteral("FNAME_DST")); });
    popupOn(gridDownloads, downMenu);
    pages->addTab(gridDownloads, s.downloadsTitle);

    // "Lista Osservazioni": the working list.
    mtListaModel = new MemTableModel(mtLista, s.workingListColumns, this);
    gridLista = new QTableView(pages);
    gridLista->setObjectName(QStringLiteral("gridLista"));
    gridLista->setModel(mtListaModel);
    gridLista->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridLista->setSelectionMode(QAbstractItemView::SingleSelection);
    gridLista->horizontalHeader()->setStretchLastSection(true);
    auto *listMenu = new QMenu(this);
    actListaElimina =
        listMenu->addAction(QStringLiteral("Elimina"), this, [this] { removeWorkingListRow(gridLista->currentIndex().row()); });
    // The question is copied into the lambda because s refers to the constructor's parameter,
    // which is gone by the time the menu is used.
    actListaCancella = listMenu->addAction(QStringLiteral("Cancella Lista"), this, [this, q = s.clearListQuestion] {
        if (userInteraction().question(q)) {
            mtLista.clear();
            mtListaModel->reload();
        }
    });
    popupOn(gridLista, listMenu);
    pages->addTab(gridLista, QStringLiteral("Lista Osservazioni"));

    // The downloads are read only while their tab is in front: here when the user opens it, and in
    // currentChanged when the row moves while it is open.
    connect(pages, &QTabWidget::currentChanged, this, [this] {
        if (pages->currentWidget() == gridDownloads)
            refreshDownloadInfo();
    });
    return pages;
}

// With no row selected in gridLista the menu passes -1, which the range check drops.
void TRegisterDialog::removeWorkingListRow(int r)
{
    if (r < 0 || r >= mtLista.rowCount())
        return;
    mtLista.removeRow(r);
    mtListaModel->reload();
}

// The loop runs at show time and not in the constructor, so that buttons added by a derived
// constructor are found too. FormShow runs only on the first show: hiding and showing the window
// again keeps the row, the calendar and the working list.
void TRegisterDialog::showEvent(QShowEvent *e)
{
    // Enter belongs to the fields (the filter row, the dates): no button of the register, the
    // ones a register adds included, is pressed by it.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);
    QDialog::showEvent(e);
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

// Sets m_shownOnce itself, so a direct call before the window is shown is not repeated by
// showEvent. With an empty list no period is chosen and no calendar is built, but the working list
// is emptied in either case.
void TRegisterDialog::FormShow()
{
    m_shownOnce = true;
    pages->setCurrentIndex(0);
    // Reset before setFilter, because the rebuild can move the current row and so run
    // currentChanged, which compares the row's key with this value.
    LastBuilded = -1;
    setFilter(0);
    if (list->rowCount() > 0) {
        rbFiltro->setChecked(true);
        eOppure->setCurrentIndex(eOppure->findData(QStringLiteral("ANNO")));
        // Setting the index from code does not emit activated, the signal that fills the dates, so
        // the period is applied by hand. This must come before buildAttivita, which reads the date
        // fields.
        applyOppure(QStringLiteral("ANNO"));
        grid->setCurrentDataRow(0);
        buildAttivita();
    }
    mtLista.clear();
    mtListaModel->reload();
}

// A selectedId of 0 asks for no particular row, and the current row stays where the rebuild left
// it; the delete paths use this. A positive key is looked up only after the rebuild, since row
// numbers may have changed.
void TRegisterDialog::setFilter(int selectedId)
{
    grid->rebuild();
    if (selectedId > 0)
        grid->setCurrentDataRow(list->rowOfKey(selectedId));
}

// Fills the two date fields and starts no build itself. If periodOf leaves both dates zero, the
// fields keep what was typed; if only one is zero, both fields are still set.
void TRegisterDialog::applyOppure(const QString &key)
{
    TDateTime dal, al;
    periodOf(key, dal, al);
    if (dal.isZero() && al.isZero())
        return;
    eDal->setDate(dal);
    eAl->setDate(al);
}

// A zero date in the result means no limit was typed on that side: with only eDal filled, dal is
// set and al stays zero. Under "Tutto" the texts are not parsed at all, so a mistyped date there
// stops nothing. On false the period may be half filled and must not be used. The order of the two
// dates is not checked here; buildCalendarOf reports it as BadPeriod.
bool TRegisterDialog::readPeriod(CalendarPeriod &period)
{
    period.byFilter = rbFiltro->isChecked();
    for (auto [edit, date] : {std::pair{eDal, &period.dal}, std::pair{eAl, &period.al}}) {
        const QString text = edit->text().trimmed();
        *date = TDateTime();
        if (text.isEmpty() || !period.byFilter)
            continue;
        const auto d = TDateTime::parseItalianDate(text);
        if (!d) {
            userInteraction().warning(QStringLiteral("La data \"%1\" non è valida: scriverla come gg/mm/aaaa.").arg(text));
            return false;
        }
        *date = *d;
    }
    return true;
}

// Override cursors are stacked, so each call with true needs one with false, or the wait cursor
// stays.
void TRegisterDialog::setBusy(bool on)
{
    grid->setEnabled(!on);
    pages->setEnabled(!on);
    btnUscita->setEnabled(!on);
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// Builds the calendar of the current row and returns true only for the outcome Built. No row or an
// unreadable date ends it before LastBuilded changes, so the calendar on screen keeps its owner.
bool TRegisterDialog::buildAttivita()
{
    const int row = grid->currentDataRow();
    if (row < 0)
        return false;
    CalendarPeriod period;
    if (!readPeriod(period))
        return false;
    const int id = int(list->keyOfRow(row));
    LastBuilded = id;
    setBusy(true);
    const auto outcome = buildCalendarOf(row, period);
    setBusy(false);
    if (outcome == RegisterWork::CalendarOutcome::BadPeriod) {
        userInteraction().warning(QStringLiteral("Intervallo di date non corretto"));
        return false;
    }
    // A failed summary warns but still shows the months. The result is false, though, so a print
    // that asked for this build stops.
    if (outcome == RegisterWork::CalendarOutcome::SummaryFailed)
        userInteraction().warning(QStringLiteral("Si è verificato un problema nella selezione dei dati."));
    m_built = {id, period};
    gridAtt->setMonthsShown(true);
    return outcome == RegisterWork::CalendarOutcome::Built;
}

// Each step needs the one before: a current row, its calendar, at least one month, the table, then
// the report. A calendar already on screen for this row is reused, and the date fields are not
// compared, so the print covers the period last built and not one typed since.
bool TRegisterDialog::prepareStampa()
{
    // The print is of the current row's calendar: built again when another is on screen.
    if (grid->currentKey() <= 0)
        return false;
    if (m_built.id != grid->currentKey() || LastBuilded != m_built.id || !gridAtt->monthsShown()) {
        if (!buildAttivita())
            return false;
    }
    if (calendar.stMonths() == 0) {
        userInteraction().information(QStringLiteral("Il periodo scelto non comprende nessun mese: non c'è nulla da stampare."));
        return false;
    }
    // The table is a member because the preview opens after this function has returned, and the
    // report still reads from it then.
    mtGriglia = buildGriglia(calendar, pictures);
    return reportCalendar(grid->currentDataRow());
}

void TRegisterDialog::Stampa()
{
    if (prepareStampa())
        showReportPreview(frxRep1(), this);
}

// LastBuilded is left alone when the months are hidden. With key 7 built, moving to 9 hides the
// calendar; going back to 7 matches LastBuilded, yet nothing shows the months again. Then
// prepareStampa finds monthsShown false and builds anew.
void TRegisterDialog::currentChanged(int row)
{
    const int id = int(list->keyOfRow(row));
    if (id != LastBuilded) {
        // Another row: the calendar waits for "Ricarica".
        gridAtt->setMonthsShown(false);
        statusAtt->clear();
    }
    showDetails(row);
    if (pages->currentWidget() == gridDownloads)
        refreshDownloadInfo();
}

// The parameters come first because the rebuild reads the downloads with them.
void TRegisterDialog::refreshDownloadInfo()
{
    setDownloadParameters(grid->currentDataRow());
    gridDownloads->rebuild();
}

void TRegisterDialog::openDownloadPath(const QString &field)
{
    const int row = gridDownloads->currentDataRow();
    if (row >= 0)
        selectFileInExplorer(IBQrDownloadInfo->text(row, field));
}

// Two or more checked rows go to deleteRows together. A single checked row is made current and
// deleted as such: with row 5 checked and row 2 current, row 5 goes and row 2 stays. With no
// checks the current row is deleted.
void TRegisterDialog::EliminaSelezionati()
{
    if (list->rowCount() == 0)
        return;
    const QList<int> checked = list->checkedRows();
    if (checked.size() > 1) {
        if (deleteRows(checked) > 0)
            setFilter(0);
        return;
    }
    if (checked.size() == 1)
        grid->setCurrentDataRow(checked.front());
    EliminaCorrente();
}

void TRegisterDialog::EliminaCorrente()
{
    const int row = grid->currentDataRow();
    if (row >= 0 && deleteRow(row))
        setFilter(0);
}

void TRegisterDialog::Esporta() { grid->exportToXls(); }

void TRegisterDialog::SelezionaTutti() { list->checkAll(true); }

void TRegisterDialog::AnnullaSelezione() { list->checkAll(false); }

// Checked rows win over the current one, which is added only when nothing is checked. The message
// shows the count returned by addToWorkingList, so m_addedText needs a %1 place for it.
void TRegisterDialog::AggiungiAllaLista()
{
    QList<int> rows = list->checkedRows();
    if (rows.isEmpty() && grid->currentDataRow() >= 0)
        rows << grid->currentDataRow();
    const int added = RegisterWork::addToWorkingList(mtLista, *list, rows);
    mtListaModel->reload();
    userInteraction().information(m_addedText.arg(added));
    list->checkAll(false);
}

// Cancelling the input leaves everything as it was, checks included. Once a text is given, the
// checks are cleared if asked, even when the working list turns out to be empty and nothing is
// inserted.
void TRegisterDialog::insertOsservazioniAsking(
    const std::function<RegisterWork::BulkOutcome(MemTable &, const QString &)> &insert, bool clearChecks)
{
    const auto text = userInteraction().textInput(QStringLiteral("Osservazioni"), QStringLiteral("Inserisci Osservazione "));
    if (!text)
        return;
    if (clearChecks)
        list->checkAll(false);
    if (mtLista.rowCount() == 0)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto outcome = insert(mtLista, *text);
    QApplication::restoreOverrideCursor();
    mtListaModel->reload();
    // The key is read before setFilter rebuilds the list, so the same record becomes current again
    // even if its row number changed.
    if (outcome.done > 0)
        setFilter(int(grid->currentKey()));
}

// Returning true keeps the key from the grid; whatever is not handled goes on to it as usual.
bool TRegisterDialog::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == grid && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        // Only the keypad's plus adds to the working list; the plus of the main keys passes
        // through.
        if (k->key() == Qt::Key_Plus && (k->modifiers() & Qt::KeypadModifier)) {
            AggiungiAllaLista();
            return true;
        }
        if (k->key() == Qt::Key_Delete) {
            EliminaSelezionati();
            return true;
        }
        const bool letter = k->key() >= Qt::Key_A && k->key() <= Qt::Key_Z;
        // Digits search only in registers that set m_searchDigits, and only from the main keys.
        const bool digit = m_searchDigits && k->key() >= Qt::Key_0 && k->key() <= Qt::Key_9 && !(k->modifiers() & Qt::KeypadModifier);
        if ((letter || digit) && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // Key codes are the same with or without Shift, so the search letter is always a
            // capital: for C, Key_C minus Key_A is 2, and 'A' plus 2 gives 'C'.
            const QChar c = letter ? QChar(u'A' + (k->key() - Qt::Key_A)) : QChar(u'0' + (k->key() - Qt::Key_0));
            const int r = list->findStartingWith(m_searchField, QString(c));
            if (r >= 0)
                grid->setCurrentDataRow(r);
            // The key is consumed even when no row matches, and the current row then stays put.
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}
