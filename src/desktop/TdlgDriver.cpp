#include "desktop/TdlgDriver.h"

#include "archive/Tdm.h"
#include "core/Clock.h"
#include "core/Codec.h"
#include "core/Interaction.h"
#include "desktop/MemTableModel.h"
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
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// The period list: caption and key of getOppure.
const std::pair<const char *, const char *> Periods[] = {
    {"Oggi", "OGGI"},
    {"Ieri", "IERI"},
    {"Settimana corrente", "SETT"},
    {"Settimana precedente", "SETTP"},
    {"Mese corrente", "MESE"},
    {"Mese precedente", "MESEP"},
    {"Anno corrente", "ANNO"},
    {"Anno precedente", "ANNOP"},
    {"Ultimi 6 mesi", "ULTIMI6M"},
    {"Ultimi 12 mesi", "ULTIMI12M"},
};

QLabel *legend(const QString &text, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    return l;
}
} // namespace

TdlgDriver::TdlgDriver(QWidget *parent)
    : QDialog(parent), mtLista(DriverRegister::newWorkingList())
{
    setObjectName(QStringLiteral("dlgDriver"));
    setWindowTitle(QStringLiteral("Conducenti"));
    resize(1180, 780);

    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(buildListGroup());
    auto *lower = new QWidget(split);
    auto *lowerRow = new QHBoxLayout(lower);
    lowerRow->setContentsMargins(0, 0, 0, 0);
    lowerRow->addWidget(buildFilterGroup());
    lowerRow->addWidget(buildPages(), 1);
    split->addWidget(lower);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 4);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(split);
}

// The report engine reads mtGriglia through a cursor: it must not outlive the table.
TdlgDriver::~TdlgDriver() { frxRep1().clearDatasets(); }

QWidget *TdlgDriver::buildListGroup()
{
    auto *group = new QGroupBox(QStringLiteral("Elenco dei conducenti"), this);
    auto *bar = new QToolBar(group);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    actElimina = bar->addAction(QStringLiteral("Elimina"), this, &TdlgDriver::EliminaSelezionati);
    actEsporta = bar->addAction(QStringLiteral("Esporta"), this, &TdlgDriver::Esporta);
    actSelezionaTutti = bar->addAction(QStringLiteral("Seleziona tutti"), this, &TdlgDriver::SelezionaTutti);
    actAnnullaSelezione = bar->addAction(QStringLiteral("Annulla selezione"), this, &TdlgDriver::AnnullaSelezione);
    actInserisciOsservazioni = bar->addAction(QStringLiteral("Inserisci Osservazioni"), this, &TdlgDriver::InserisciOsservazioni);

    ttDrivers = new GridModel(DriverRegister::driversQuery(), DriverRegister::driversColumns(), this);
    ttDrivers->setCheckable(true);
    ttDrivers->setRowColor(DriverRegister::downloadDueColor);
    gridDrivers = new TDataGrid(ttDrivers, group);
    gridDrivers->setObjectName(QStringLiteral("gridDrivers"));
    gridDrivers->installEventFilter(this);
    connect(gridDrivers, &TDataGrid::currentRowChanged, this, &TdlgDriver::currentDriverChanged);

    popupDrivers = new QMenu(this);
    actPopElimina = popupDrivers->addAction(QStringLiteral("Elimina"), this, &TdlgDriver::EliminaCorrente);
    actAggiungiLista = popupDrivers->addAction(QStringLiteral("Aggiungi alla lista"), this, &TdlgDriver::AggiungiAllaLista);
    gridDrivers->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(gridDrivers, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { popupDrivers->popup(gridDrivers->viewport()->mapToGlobal(p)); });

    auto *legends = new QHBoxLayout;
    legends->addWidget(legend(QStringLiteral("()Tempo del download scaduto"), DriverRegister::Overdue, group));
    legends->addSpacing(24);
    legends->addWidget(legend(QStringLiteral("()Richiesta download scaduto da meno di 5 gg"), DriverRegister::DueSoon, group));
    legends->addStretch(1);

    auto *l = new QVBoxLayout(group);
    l->addWidget(bar);
    l->addWidget(gridDrivers, 1);
    l->addLayout(legends);
    return group;
}

QWidget *TdlgDriver::buildFilterGroup()
{
    auto *group = new QGroupBox(QStringLiteral("Filtro"), this);
    eDal = new QLineEdit(group);
    eDal->setObjectName(QStringLiteral("eDal"));
    eDal->setPlaceholderText(QStringLiteral("gg/mm/aaaa"));
    eAl = new QLineEdit(group);
    eAl->setObjectName(QStringLiteral("eAl"));
    eAl->setPlaceholderText(QStringLiteral("gg/mm/aaaa"));
    eOppure = new QComboBox(group);
    eOppure->setObjectName(QStringLiteral("eOppure"));
    eOppure->addItem(QString(), QString());
    for (const auto &[caption, key] : Periods)
        eOppure->addItem(QString::fromUtf8(caption), QString::fromLatin1(key));
    connect(eOppure, &QComboBox::activated, this, [this](int i) { applyOppure(eOppure->itemData(i).toString()); });

    auto *vis = new QGroupBox(QStringLiteral("Visualizza"), group);
    rbTutto = new QRadioButton(QStringLiteral("Tutto"), vis);
    rbFiltro = new QRadioButton(QStringLiteral("In base a Filtro"), vis);
    rbTutto->setChecked(true);
    auto *visl = new QVBoxLayout(vis);
    visl->addWidget(rbTutto);
    visl->addWidget(rbFiltro);

    btnRicarica = new QPushButton(QStringLiteral("Ricarica"), group);
    btnStampa = new QPushButton(QStringLiteral("Stampa"), group);
    btnUscita = new QPushButton(QStringLiteral("&Uscita"), group);
    connect(btnRicarica, &QPushButton::clicked, this, [this] { buildAttivita(); });
    connect(btnStampa, &QPushButton::clicked, this, &TdlgDriver::Stampa);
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
    g->setRowStretch(6, 1);
    g->addWidget(btnUscita, 7, 0, 1, 2);
    group->setFixedWidth(250);
    return group;
}

QWidget *TdlgDriver::buildPages()
{
    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pages"));

    // "Attività": the calendar, its status line and the legend.
    auto *att = new QWidget(pages);
    gridAtt = new TCalendarGrid(calendar, pictures, att);
    scrollAtt = new QScrollArea(att);
    scrollAtt->setWidget(gridAtt);
    scrollAtt->setWidgetResizable(false);
    statusAtt = new QLabel(att);
    statusAtt->setObjectName(QStringLiteral("statusAtt"));
    statusAtt->setFrameShape(QFrame::StyledPanel);
    connect(gridAtt, &TCalendarGrid::hoverTextChanged, statusAtt, &QLabel::setText);
    connect(gridAtt, &TCalendarGrid::dayActivated, this, [this](const QDate &d) {
        if (LastDriverBuilded > 0)
            emit dayDetailRequested(LastDriverBuilded, d);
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

    // "Informazioni": the current driver, one field per row.
    gridInfo = new QTableWidget(0, 2, pages);
    gridInfo->setObjectName(QStringLiteral("gridInfo"));
    gridInfo->horizontalHeader()->hide();
    gridInfo->verticalHeader()->hide();
    gridInfo->horizontalHeader()->setStretchLastSection(true);
    gridInfo->setColumnWidth(0, 200);
    gridInfo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pages->addTab(gridInfo, QStringLiteral("Informazioni"));

    // "Dettaglio File": the driver's downloads.
    IBQrDownloadInfo = new GridModel(DriverRegister::downloadsQuery(), DriverRegister::downloadsColumns(), this);
    gridDownloads = new TDataGrid(IBQrDownloadInfo, pages);
    gridDownloads->setObjectName(QStringLiteral("gridDownloads"));
    auto *downMenu = new QMenu(this);
    QMenu *open = downMenu->addMenu(QStringLiteral("Apri percorso file..."));
    actOrigine = open->addAction(QStringLiteral("Origine"), this, [this] { openDownloadPath(QStringLiteral("FNAME_SRC")); });
    actBackup = open->addAction(QStringLiteral("Backup"), this, [this] { openDownloadPath(QStringLiteral("FNAME_DST")); });
    gridDownloads->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(gridDownloads, &QWidget::customContextMenuRequested, this,
            [this, downMenu](const QPoint &p) { downMenu->popup(gridDownloads->viewport()->mapToGlobal(p)); });
    pages->addTab(gridDownloads, QStringLiteral("Dettaglio File"));

    // "Lista Osservazioni": the working list.
    mtListaModel = new MemTableModel(mtLista,
                                     {{QStringLiteral("DRIVER_IDENTIFICATION"), QStringLiteral("Id")},
                                      {QStringLiteral("SURNAME"), QStringLiteral("Cognome")},
                                      {QStringLiteral("FIRST_NAME"), QStringLiteral("Nome")}},
                                     this);
    gridLista = new QTableView(pages);
    gridLista->setObjectName(QStringLiteral("gridLista"));
    gridLista->setModel(mtListaModel);
    gridLista->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridLista->setSelectionMode(QAbstractItemView::SingleSelection);
    gridLista->horizontalHeader()->setStretchLastSection(true);
    auto *listMenu = new QMenu(this);
    actListaElimina = listMenu->addAction(QStringLiteral("Elimina"), this, [this] {
        const int r = gridLista->currentIndex().row();
        if (r < 0 || r >= mtLista.rowCount())
            return;
        MemTable kept = DriverRegister::newWorkingList();
        for (int i = 0; i < mtLista.rowCount(); ++i) {
            if (i != r)
                kept.append({mtLista.value(i, 0), mtLista.value(i, 1), mtLista.value(i, 2), mtLista.value(i, 3)});
        }
        mtLista = std::move(kept);
        mtListaModel->reload();
    });
    actListaCancella = listMenu->addAction(QStringLiteral("Cancella Lista"), this, [this] {
        if (userInteraction().question(QStringLiteral("Si è sicuri di voler cancellare la lista dei conducenti ?"), QString(), false)) {
            mtLista.clear();
            mtListaModel->reload();
        }
    });
    gridLista->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(gridLista, &QWidget::customContextMenuRequested, this,
            [this, listMenu](const QPoint &p) { listMenu->popup(gridLista->viewport()->mapToGlobal(p)); });
    pages->addTab(gridLista, QStringLiteral("Lista Osservazioni"));

    connect(pages, &QTabWidget::currentChanged, this, [this] {
        if (pages->currentWidget() == gridDownloads)
            refreshDownloadInfo();
    });
    return pages;
}

void TdlgDriver::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

void TdlgDriver::FormShow()
{
    m_shownOnce = true;
    pages->setCurrentIndex(0);
    LastDriverBuilded = -1;
    setDriverFilter(0);
    if (ttDrivers->rowCount() > 0) {
        rbFiltro->setChecked(true);
        eOppure->setCurrentIndex(eOppure->findData(QStringLiteral("ANNO")));
        applyOppure(QStringLiteral("ANNO"));
        gridDrivers->setCurrentDataRow(0);
        buildAttivita();
    }
    mtLista.clear();
    mtListaModel->reload();
}

void TdlgDriver::setDriverFilter(int selectedId)
{
    gridDrivers->rebuild();
    if (selectedId > 0)
        gridDrivers->setCurrentDataRow(ttDrivers->rowOfKey(selectedId));
}

void TdlgDriver::applyOppure(const QString &key)
{
    TDateTime dal, al;
    getOppure(key, dal, al);
    if (dal.isZero() && al.isZero())
        return;
    eDal->setText(dal.toItalianDate());
    eAl->setText(al.toItalianDate());
}

bool TdlgDriver::readPeriod(CalendarPeriod &period)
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

void TdlgDriver::setBusy(bool on)
{
    gridDrivers->setEnabled(!on);
    pages->setEnabled(!on);
    btnUscita->setEnabled(!on);
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

bool TdlgDriver::buildAttivita()
{
    const int row = gridDrivers->currentDataRow();
    if (row < 0)
        return false;
    CalendarPeriod period;
    if (!readPeriod(period))
        return false;
    const DriverRegister::DriverRef d = DriverRegister::driverAt(*ttDrivers, row);
    LastDriverBuilded = d.id;
    setBusy(true);
    const auto outcome = DriverRegister::buildAttivita(calendar, d.id, d.identification, period, appClock().today());
    setBusy(false);
    if (outcome == DriverRegister::CalendarOutcome::BadPeriod) {
        userInteraction().warning(QStringLiteral("Intervallo di date non corretto"));
        return false;
    }
    if (outcome == DriverRegister::CalendarOutcome::SummaryFailed)
        userInteraction().warning(QStringLiteral("Si è verificato un problema nella selezione dei dati."));
    m_built = {d.id, ttDrivers->text(row, QStringLiteral("CARD_NUMBER")), dm ? dm->getDriverName(d.id) : QString(), period};
    gridAtt->setMonthsShown(true);
    return outcome == DriverRegister::CalendarOutcome::Built;
}

bool TdlgDriver::prepareStampa()
{
    // The print is of the current driver's calendar: built again when another is on screen.
    if (gridDrivers->currentKey() <= 0)
        return false;
    if (m_built.id != gridDrivers->currentKey() || LastDriverBuilded != m_built.id || !gridAtt->monthsShown()) {
        if (!buildAttivita())
            return false;
    }
    mtGriglia = buildGriglia(calendar, pictures);
    return reportGriglia(m_built.id, QStringLiteral("Numero della carta ") + m_built.cardNumber, m_built.period.al,
                         m_built.period.dal, QStringLiteral("Conducente: ") + m_built.name, mtGriglia, frxRep1());
}

void TdlgDriver::Stampa()
{
    if (prepareStampa())
        showReportPreview(frxRep1(), this);
}

void TdlgDriver::currentDriverChanged(int row)
{
    const int id = int(ttDrivers->keyOfRow(row));
    if (id != LastDriverBuilded) {
        // Another driver: the calendar waits for "Ricarica".
        gridAtt->setMonthsShown(false);
        statusAtt->clear();
    }
    showInfo(row);
    if (pages->currentWidget() == gridDownloads)
        refreshDownloadInfo();
}

void TdlgDriver::showInfo(int row)
{
    gridInfo->setRowCount(0);
    if (row < 0)
        return;
    auto date = [this, row](const char *f) {
        const FieldValue v = ttDrivers->value(row, QLatin1String(f));
        return v.index() == 5 ? std::get<TDateTime>(v).toItalianDate() : QString();
    };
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
    gridInfo->setRowCount(int(std::size(rows)));
    for (int i = 0; i < int(std::size(rows)); ++i) {
        gridInfo->setItem(i, 0, new QTableWidgetItem(rows[i].first));
        gridInfo->setItem(i, 1, new QTableWidgetItem(rows[i].second));
    }
}

void TdlgDriver::refreshDownloadInfo()
{
    const int row = gridDrivers->currentDataRow();
    IBQrDownloadInfo->setParameter(QStringLiteral("IDENT"),
                                   row < 0 ? QString() : ttDrivers->text(row, QStringLiteral("DRIVER_IDENTIFICATION")));
    gridDownloads->rebuild();
}

void TdlgDriver::openDownloadPath(const QString &field)
{
    const int row = gridDownloads->currentDataRow();
    if (row >= 0)
        selectFileInExplorer(IBQrDownloadInfo->text(row, field));
}

void TdlgDriver::EliminaSelezionati()
{
    if (ttDrivers->rowCount() == 0)
        return;
    const QList<int> checked = ttDrivers->checkedRows();
    if (checked.size() > 1) {
        std::vector<DriverRegister::DriverRef> list;
        for (int r : checked)
            list.push_back(DriverRegister::driverAt(*ttDrivers, r));
        if (DriverRegister::deleteDriversAsking(list) > 0)
            setDriverFilter(0);
        return;
    }
    if (checked.size() == 1)
        gridDrivers->setCurrentDataRow(checked.front());
    EliminaCorrente();
}

void TdlgDriver::EliminaCorrente()
{
    const int row = gridDrivers->currentDataRow();
    if (row < 0)
        return;
    if (DriverRegister::deleteDriverAsking(DriverRegister::driverAt(*ttDrivers, row)))
        setDriverFilter(0);
}

void TdlgDriver::Esporta() { gridDrivers->exportToXls(); }

void TdlgDriver::SelezionaTutti() { ttDrivers->checkAll(true); }

void TdlgDriver::AnnullaSelezione() { ttDrivers->checkAll(false); }

void TdlgDriver::AggiungiAllaLista()
{
    QList<int> rows = ttDrivers->checkedRows();
    if (rows.isEmpty() && gridDrivers->currentDataRow() >= 0)
        rows << gridDrivers->currentDataRow();
    const int added = DriverRegister::addToWorkingList(mtLista, *ttDrivers, rows);
    mtListaModel->reload();
    userInteraction().information(QStringLiteral("%1 conducenti sono stati aggiunti alla lista osservazioni").arg(added));
    ttDrivers->checkAll(false);
}

void TdlgDriver::InserisciOsservazioni()
{
    if (mtLista.rowCount() == 0 && ttDrivers->checkedCount() > 0) {
        DriverRegister::addToWorkingList(mtLista, *ttDrivers, ttDrivers->checkedRows());
        mtListaModel->reload();
    }
    const auto text = userInteraction().textInput(QStringLiteral("Osservazioni"), QStringLiteral("Inserisci Osservazione "));
    if (!text)
        return;
    ttDrivers->checkAll(false);
    if (mtLista.rowCount() == 0)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto outcome = DriverRegister::insertOsservazioni(mtLista, *text);
    QApplication::restoreOverrideCursor();
    mtListaModel->reload();
    if (outcome.done > 0)
        setDriverFilter(int(gridDrivers->currentKey()));
}

bool TdlgDriver::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == gridDrivers && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Plus && (k->modifiers() & Qt::KeypadModifier)) {
            AggiungiAllaLista();
            return true;
        }
        if (k->key() == Qt::Key_Delete) {
            EliminaSelezionati();
            return true;
        }
        if (k->key() >= Qt::Key_A && k->key() <= Qt::Key_Z && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            const int r = ttDrivers->findStartingWith(QStringLiteral("SURNAME"), QString(QChar(u'A' + (k->key() - Qt::Key_A))));
            if (r >= 0)
                gridDrivers->setCurrentDataRow(r);
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}
