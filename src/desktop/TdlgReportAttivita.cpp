/*
 * Lets the user pick drivers and a period and run one of four driver reports on them. Drivers come
 * from a checkable grid or from a print list held in the memory table mtLista; a non-empty print
 * list takes precedence over the ticks. runReport collects period, drivers, report type and folder
 * in that order and returns at the first one missing or cancelled, before it touches the report
 * engine. The view of the print list reads through mtListaModel, so each method here that changes
 * mtLista reloads that model afterwards.
 */
#include "desktop/TdlgReportAttivita.h"

#include "archive/db/DbError.h"
#include "core/Interaction.h"
#include "desktop/DueLegend.h"
#include "desktop/FormatBox.h"
#include "desktop/MemTableModel.h"
#include "desktop/PeriodBox.h"
#include "desktop/TDataGrid.h"
#include "desktop/TdlgSelectItemsViolazioni.h"
#include "registers/DriverRegister.h"
#include "registers/RegisterWork.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

QString TdlgReportAttivita::lastSelectPath;

namespace {

// The register's columns, with the identification as the card's number and the next download
// not sortable, as this list shows them.
std::vector<GridColumn> driversColumns()
{
    std::vector<GridColumn> columns = DriverRegister::driversColumns();
    for (GridColumn &c : columns) {
        // subjectAt and AggiungiAllaLista depend on this rename: the identification is later asked
        // of the model as DRIVER_IDENTIFICATION, so the field name here and the one read there
        // must change together.
        if (c.field == u"CARD_NUMBER") {
            c.field = QStringLiteral("DRIVER_IDENTIFICATION");
            c.sql = QStringLiteral("D.DRIVER_IDENTIFICATION");
        } else if (c.field == u"PROSSIMO_DOWNLOAD") {
            c.title = QStringLiteral("Data prossimo Download");
            c.band.clear();
            c.sortKey = QStringLiteral("-");
            c.width = 165;
        } else if (c.field == u"CARD_VALIDITY_EXPIRE") {
            c.width = 125;
        } else if (c.field == u"SURNAME" || c.field == u"FIRST_NAME") {
            c.width = 130;
        }
    }
    return columns;
}

// get_if gives a null pointer when the variant holds something other than a date, so such a value
// becomes a default TDateTime; std::get would throw instead.
TDateTime dateOf(const FieldValue &v)
{
    const TDateTime *t = std::get_if<TDateTime>(&v);
    return t ? *t : TDateTime();
}

// Takes the subject from the values in the grid row, without a query of its own, so it is as fresh
// as the grid. Identification and names are trimmed because they go into the list and the reports
// as texts; the remarks keep their spacing.
DriverSubject subjectAt(const GridModel &m, int row)
{
    DriverSubject d;
    d.drvId = int(fieldValueNumber(m.value(row, QStringLiteral("DRIVERS_ID"))));
    d.identification = fieldValueText(m.value(row, QStringLiteral("DRIVER_IDENTIFICATION"))).trimmed();
    d.firstName = fieldValueText(m.value(row, QStringLiteral("FIRST_NAME"))).trimmed();
    d.surname = fieldValueText(m.value(row, QStringLiteral("SURNAME"))).trimmed();
    d.remarks = fieldValueText(m.value(row, QStringLiteral("OSSERVAZIONI")));
    d.lastDownload = dateOf(m.value(row, QStringLiteral("ULTIMO_DOWNLOAD")));
    d.cardExpire = dateOf(m.value(row, QStringLiteral("CARD_VALIDITY_EXPIRE")));
    return d;
}

// runReport recognises the 24 hour choice by the "B-" at the start of the text, so the wording may
// change but the two prefixes may not.
const QString OreStandard = QStringLiteral("A-Report ore di lavoro standard");
const QString Ore24 = QStringLiteral("B-Report ore di lavoro 24 ore");

} // namespace

// DRIVERS_ID has to stay the first column of mtLista: AggiungiAllaLista and driversForReport read
// it by position 0, while the two texts are written by name.
TdlgReportAttivita::TdlgReportAttivita(AnalysisEngine &engine, QWidget *parent)
    : QDialog(parent),
      mtLista(QStringLiteral("mtLista"), {{QStringLiteral("DRIVERS_ID"), MemTable::Type::Int},
                                          {QStringLiteral("IDENTIFY"), MemTable::Type::Text},
                                          {QStringLiteral("NAME"), MemTable::Type::Text}}),
      m_engine(engine)
{
    setObjectName(QStringLiteral("dlgReportAttivita"));
    setWindowTitle(QStringLiteral("Rapporti conducenti"));
    resize(1180, 720);

    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pages"));
    auto *elenco = new QWidget(pages);
    QDrivers = new GridModel(DriverRegister::driversQuery(), driversColumns(), this);
    QDrivers->setCheckable(true);
    QDrivers->setRowColor(DriverRegister::downloadDueColor);
    gridDrivers = new TDataGrid(QDrivers, elenco);
    gridDrivers->setObjectName(QStringLiteral("gridDrivers"));
    // Lets eventFilter see the keypad plus before the grid handles the key itself.
    gridDrivers->installEventFilter(this);
    auto *el = new QVBoxLayout(elenco);
    el->addWidget(gridDrivers, 1);
    el->addLayout(downloadDueLegend(elenco));
    pages->addTab(elenco, QStringLiteral("Elenco conducenti"));

    mtListaModel = new MemTableModel(mtLista, {{QStringLiteral("NAME"), QStringLiteral("Cognome e Nome")},
                                               {QStringLiteral("IDENTIFY"), QStringLiteral("Id")}},
                                     this);
    gridLista = new QTableView(pages);
    gridLista->setObjectName(QStringLiteral("gridLista"));
    gridLista->setModel(mtListaModel);
    gridLista->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridLista->setSelectionMode(QAbstractItemView::SingleSelection);
    gridLista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridLista->setColumnWidth(0, 320);
    gridLista->horizontalHeader()->setStretchLastSection(true);
    gridLista->installEventFilter(this);
    pages->addTab(gridLista, QStringLiteral("Lista di stampa"));

    popup = new QMenu(this);
    actAggiungi = popup->addAction(QStringLiteral("Aggiungi alla lista"), this, [this] { AggiungiAllaLista(); });
    actElimina = popup->addAction(QStringLiteral("Elimina dalla lista"), this, &TdlgReportAttivita::EliminaDallaLista);
    actCancella = popup->addAction(QStringLiteral("Cancella lista"), this, &TdlgReportAttivita::CancellaLista);
    popup->addSeparator();
    actMostra = popup->addAction(QStringLiteral("Mostra lista"), this, &TdlgReportAttivita::MostraLista);
    actRitorna = popup->addAction(QStringLiteral("Ritorna alla selezione"), this, &TdlgReportAttivita::RitornaAllaSelezione);
    // One menu serves both grids, so its actions are enabled anew each time it is about to open,
    // according to the page in front.
    connect(popup, &QMenu::aboutToShow, this, &TdlgReportAttivita::updatePopup);
    popupOn(gridDrivers, popup);
    popupOn(gridLista, popup);

    period = new PeriodBox(this);
    chkFileSep = new QCheckBox(QStringLiteral("Crea un file per ogni soggetto"), period);
    chkFileSep->setObjectName(QStringLiteral("chkFileSep"));
    period->layout->addWidget(chkFileSep, 3, 0, 1, -1);

    auto *formato = formatBox(this, rbPdf, rbExcel);

    auto *comandi = new QGroupBox(QStringLiteral("Rapporti"), this);
    // The click handler copies kind because it runs long after this constructor has returned; what
    // the outer lambda holds by reference is used only while the buttons are being built.
    const auto button = [&](const QString &text, const char *name, DriverReportKind kind) {
        auto *b = new QPushButton(text, comandi);
        b->setObjectName(QLatin1String(name));
        // Push buttons in a QDialog are auto-default, so Enter in a date field could otherwise
        // start a report.
        b->setAutoDefault(false);
        b->setMinimumHeight(30);
        connect(b, &QPushButton::clicked, this, [this, kind] { runReport(kind); });
        return b;
    };
    btnViolazioni = button(QStringLiteral("Violazioni"), "btnViolazioni", DriverReportKind::Violazioni);
    btnOreLavoro = button(QStringLiteral("Ore di lavoro"), "btnOreLavoro", DriverReportKind::OreLavoro);
    btnGrafico = button(QStringLiteral("Grafico attività"), "btnGrafico", DriverReportKind::Grafico);
    btnAttivita = button(QStringLiteral("Attività cond."), "btnAttivita", DriverReportKind::Attivita);
    auto *cl = new QGridLayout(comandi);
    cl->addWidget(btnViolazioni, 0, 0);
    cl->addWidget(btnOreLavoro, 0, 1);
    cl->addWidget(btnGrafico, 1, 0);
    cl->addWidget(btnAttivita, 1, 1);

    auto *lower = new QHBoxLayout;
    lower->addWidget(period);
    lower->addWidget(formato);
    lower->addWidget(comandi, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pages, 1);
    layout->addLayout(lower);
}

TdlgReportAttivita::~TdlgReportAttivita() = default;

void TdlgReportAttivita::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // A show event comes again whenever a hidden window is shown. Only the first one resets the
    // page, the format and the print list; later ones leave the user's choices as they were.
    if (m_shown)
        return;
    m_shown = true;
    pages->setCurrentIndex(0);
    rbPdf->setChecked(true);
    mtLista.clear();
    mtListaModel->reload();
    setDriverFilter(0);
}

// A positive id refreshes the rows and stays on that driver; zero or less, as showEvent passes,
// rebuilds the grid with no driver to return to.
void TdlgReportAttivita::setDriverFilter(int selectedId)
{
    if (selectedId > 0)
        QDrivers->refreshKeeping(selectedId);
    else
        gridDrivers->rebuild();
}

// Returning true swallows the key, so the grid does not also act on it. Anything not matched here
// goes on to QDialog unchanged.
bool TdlgReportAttivita::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(e);
        // The plus and minus of the main keyboard arrive without this modifier and keep their
        // usual meaning in the grids.
        const bool keypad = k->modifiers() & Qt::KeypadModifier;
        if (watched == gridDrivers && keypad && k->key() == Qt::Key_Plus) {
            AggiungiAllaLista();
            return true;
        }
        if (watched == gridLista && keypad && k->key() == Qt::Key_Minus) {
            EliminaDallaLista();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

// Page 0 is the drivers grid, in the order the constructor adds the pages. actCancella is left
// alone, so the list can be cleared from either page.
void TdlgReportAttivita::updatePopup()
{
    const bool drivers = pages->currentIndex() == 0;
    actAggiungi->setEnabled(drivers);
    actMostra->setEnabled(drivers);
    actRitorna->setEnabled(!drivers);
    actElimina->setEnabled(!drivers);
}

int TdlgReportAttivita::AggiungiAllaLista()
{
    // Without ticks the current row stands in for them. A negative current row means there is
    // none, and the list then stays as it is.
    QList<int> rows = QDrivers->checkedRows();
    if (rows.isEmpty() && gridDrivers->currentDataRow() >= 0)
        rows << gridDrivers->currentDataRow();
    // Marks where the new rows begin, as the loop below takes them to follow the old ones. With
    // three drivers already listed and two new ones, before is 3 and rows 3 and 4 get their texts.
    const int before = mtLista.rowCount();
    // The key is copied by the list's own rule (each driver once); the texts follow.
    const int added = RegisterWork::addToWorkingList(mtLista, *QDrivers, rows);
    for (int r = before; r < mtLista.rowCount(); ++r) {
        // The grid row is found again by key: drivers already listed are skipped, so position r in
        // the list does not match a position in rows.
        const int row = QDrivers->rowOfKey(mtLista.asInt(r, 0));
        const DriverSubject d = subjectAt(*QDrivers, row);
        mtLista.setValue(r, QStringLiteral("IDENTIFY"), d.identification);
        // The name is cut at 50 characters, counting the surname, the space and the first name
        // together.
        mtLista.setValue(r, QStringLiteral("NAME"), (d.surname + u' ' + d.firstName).left(50));
    }
    mtListaModel->reload();
    userInteraction().information(QStringLiteral("%1 conducenti sono stati aggiunti alla lista di stampa").arg(added));
    // The ticks are cleared only after the copy, which reads them. Were they left on, the next
    // addition would offer the same drivers again.
    QDrivers->checkAll(false);
    return added;
}

void TdlgReportAttivita::EliminaDallaLista()
{
    const int row = gridLista->currentIndex().row();
    // With no current row the index is invalid and its row is -1; the check also keeps a row past
    // the end away from removeRow. The view's row is used directly as the table's row.
    if (row < 0 || row >= mtLista.rowCount())
        return;
    mtLista.removeRow(row);
    mtListaModel->reload();
}

void TdlgReportAttivita::CancellaLista()
{
    if (!userInteraction().question(QStringLiteral("Si è sicuri di voler cancellare la lista dei conducenti selezionati ?")))
        return;
    mtLista.clear();
    mtListaModel->reload();
}

void TdlgReportAttivita::MostraLista() { pages->setCurrentIndex(1); }

void TdlgReportAttivita::RitornaAllaSelezione() { pages->setCurrentIndex(0); }

std::vector<DriverSubject> TdlgReportAttivita::driversForReport()
{
    // While the print list holds anything the ticks in the grid are ignored, even those set after
    // it was filled.
    if (mtLista.rowCount() > 0) {
        std::vector<int> ids;
        for (int r = 0; r < mtLista.rowCount(); ++r)
            ids.push_back(mtLista.asInt(r, 0));
        // The list keeps just the key and two texts, so the full subjects are looked up by id.
        // This is the path on which a DbError can reach runReport.
        return driversWithCard(ids);
    }
    QList<int> rows = QDrivers->checkedRows();
    // The same fallback as in AggiungiAllaLista. With neither ticks nor a current row the result
    // is empty, and runReport then ends without a message.
    if (rows.isEmpty() && gridDrivers->currentDataRow() >= 0)
        rows << gridDrivers->currentDataRow();
    std::vector<DriverSubject> out;
    for (int row : rows)
        out.push_back(subjectAt(*QDrivers, row));
    return out;
}

// The questions to the user come before the engine is used, so cancelling any of them leaves
// nothing to undo. The request is filled along the way and serves both for running the reports and
// for delivering them.
void TdlgReportAttivita::runReport(DriverReportKind kind)
{
    DriverReportRequest request;
    request.kind = kind;
    if (!period->readPeriod(request.dal, request.al)) // the user was told why
        return;
    std::vector<DriverSubject> drivers;
    try {
        drivers = driversForReport();
    } catch (const DbError &e) {
        userInteraction().warning(QStringLiteral("Impossibile leggere i conducenti dall'archivio.\n%1").arg(e.message()));
        return;
    }
    if (drivers.empty())
        return;
    if (kind == DriverReportKind::OreLavoro) {
        const auto tipo = userInteraction().chooseItem(QStringLiteral("Tipo di report"), QStringLiteral("Scegliere il tipo di report"),
                                                       {OreStandard, Ore24});
        if (!tipo)
            return;
        // "B-Report ore di lavoro 24 ore" gives true and "A-Report ore di lavoro standard" gives
        // false.
        request.h24 = tipo->startsWith(QStringLiteral("B-"), Qt::CaseInsensitive);
    }
    // Without the tick request.folder stays empty and the drivers go into one output.
    if (chkFileSep->isChecked()) {
        const QString folder = userInteraction().chooseFolder(QStringLiteral("Cartella dei file"), lastSelectPath);
        if (folder.isEmpty())
            return;
        request.folder = folder;
        // Stored only once a folder was really chosen, so a cancelled dialog does not lose the
        // earlier one. Being static, it also serves the next window of this class.
        lastSelectPath = folder;
    }
    request.format = rbExcel->isChecked() ? BatchFormat::Xlsx : BatchFormat::Pdf;
    if (kind == DriverReportKind::Violazioni) {
        SelectItemsViolazioni = true;
        // Gives the report code a way to open the review window over this one without knowing
        // about widgets. The tables come by non-const reference, so the review can change them in
        // place.
        request.review = [this](TabelleViolazioni &tables, const QString &name) {
            return TdlgSelectItemsViolazioni::revisione(tables, name, this);
        };
    }
    ReportEngine &rep = frxRep1();
    // Laid out page by page as the file is written: many drivers fit in memory.
    const bool streaming = rep.streaming();
    rep.setStreaming(true);
    DriverReports reports(m_engine, rep);
    reports.deliver(reports.run(drivers, request), request);
    // frxRep1 hands out a reference to an engine other windows use too, so the mode found before
    // this run is put back.
    rep.setStreaming(streaming);
}
