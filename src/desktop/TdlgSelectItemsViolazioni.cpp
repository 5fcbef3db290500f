/*
 * Lets the user review infringements before the report, over section tables owned by the caller.
 * The entry is revisione, which builds the dialog and runs it modally; the constructor lays out
 * the widgets, then FormShow creates a header row and a page for each listed section that has
 * rows, with addGrid putting a model over the section's table. m_pages runs parallel to the header
 * rows, while m_grids keeps every grid, including the detail ones, for measuring and reloading.
 * Recounting only updates the header; the corrections go into the tables when the apply button is
 * pressed. Every way of closing passes through done, which stores the check box for the next call.
 */
#include "desktop/TdlgSelectItemsViolazioni.h"

#include "desktop/MemTableModel.h"

#include <QAction>
#include <QCheckBox>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

// Starts true, is tested by revisione before a dialog is built, and is overwritten by done each
// time one closes.
bool SelectItemsViolazioni = true;

namespace {
using Col = MemTableModel::Column;

// Titles go through fromUtf8 because some hold accented letters, such as "Inizio attività". The
// closing false marks an ordinary column; the selection columns are the ones built with true.
Col c(const char *field, const char *title) { return {QString::fromUtf8(field), QString::fromUtf8(title), false}; }

// The columns each section's grid shows; the last one is the selection.
std::vector<Col> columnsOf(const QString &sigla)
{
    // Shared by every section except the fallback at the end, which titles the same "Abil" field
    // "Seleziona".
    const Col sel{QStringLiteral("Abil"), QStringLiteral("Selezione"), true};
    // 6_1_1_1 is no header section of its own: it is the detail grid on the 6_1_1 page, and shares
    // this layout.
    if (sigla == u"6_1" || sigla == u"6_1_1_1" || sigla == u"7")
        return {c("Inizio", "Inizio"), c("Fine", "Fine"), c("DurataHM", "Durata"), c("NormaHM", "Norma"),
                c("DifferenzaHM", "Differenza"), c("Equipaggio", "Equipaggio"), c("Sanzione", "Sanzione"),
                c("Punti", "Punti"), sel};
    if (sigla == u"6_1_1" || sigla == u"8_4")
        return {c("Inizio", "Inizio"), c("Fine", "Fine"), c("Occorrenze", "Occorrenze"), c("Norma", "Norma"),
                c("Differenza", "Differenza"), sel};
    // These tables keep their bounds in DataInizio and DataFine, so the field names differ from
    // the layouts above although the titles read the same. A field name must match the section's
    // table, whereas a title can be changed freely.
    if (sigla == u"6_2" || sigla == u"6_3")
        return {c("DataInizio", "Inizio"), c("DataFine", "Fine"), c("DurataHM", "Durata"), c("NormaHM", "Norma"),
                c("DifferenzaHM", "Differenza"), c("Sanzione", "Sanzione"), c("Punti", "Punti"), sel};
    if (sigla == u"8_1")
        return {c("Inizio", "Inizio"), c("Fine", "Fine"), c("DurataHM", "Durata"), c("RecuperoHM", "Recupero"),
                c("Riferimento", "Riferimento"), c("Sanzione", "Sanzione"), c("Punti", "Punti"), sel};
    if (sigla == u"8_1_2")
        return {c("InizioAttivita", "Inizio attività"), c("Inizio", "Inizio riposo"), c("Fine", "Fine riposo"),
                c("DurataHM", "Durata"), c("NormaHM", "Norma"), c("DifferenzaHM", "Differenza"),
                c("Equipaggio", "Equipaggio"), c("Sanzione", "Sanzione"), c("Punti", "Punti"), sel};
    if (sigla == u"8_2")
        return {c("Inizio", "Inizio attività"), c("Fine", "Inizio riposo"), c("Norma", "Norma"), c("Differenza", "Differenza"),
                c("Equipaggio", "Equipaggio"), c("Sanzione", "Sanzione"), c("Punti", "Punti"), sel};
    if (sigla == u"8_4_Extra")
        return {c("InizioAttivita", "Inizio attività"), c("InizioRiposo", "Inizio riposo"), c("FineRiposo", "Fine riposo"),
                c("DurataHM", "Durata"), c("Sanzione", "Sanzione"), c("Punti", "Punti"), sel};
    if (sigla == u"8_6_2")
        return {c("Da", "Da"), c("A", "A"), c("Inizio", "Inizio"), c("Norma", "Norma"), c("DifferenzaHM", "Differenza"),
                c("Equipaggio", "Equipaggio"), c("Sanzione", "Sanzione"), sel};
    if (sigla == u"MI")
        return {c("FullTime", "Inizio"), c("DataFine", "Fine"), c("DurataHM", "Durata"), c("Importo", "Importo"), sel};
    // 19_1
    return {c("InizioAttivita", "Inizio attività"), c("FineAttivita", "Fine attività"), c("Inizio", "Paese inizio"),
            c("Fine", "Paese fine"), c("Sanzione", "Importo"), {QStringLiteral("Abil"), QStringLiteral("Seleziona"), true}};
}

// Room above and below a section's title, which may take two or three lines.
class RoomyRows : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Adds 10 pixels to the height in all and leaves the width alone. It shows when
    // resizeRowsToContents asks for the hints, as FormShow and showEvent do.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QStyledItemDelegate::sizeHint(option, index) + QSize(0, 10);
    }
};

// The width a grid needs to show every column whole, without scrolling.
int neededWidth(const QTableView *view)
{
    // Counts the frame on both sides, the vertical scroll bar even if it is not showing, and 2
    // spare pixels. The row header is left out because addGrid hides it, so a grid that showed one
    // would come out too narrow. Columns must already have their final widths when this is called.
    int w = 2 * view->frameWidth() + view->verticalScrollBar()->sizeHint().width() + 2;
    for (int c = 0; c < view->model()->columnCount(); ++c)
        w += view->columnWidth(c);
    return w;
}

// The sections of the header, in review order (the detail tables go on their summary's page).
const char *const headerOrder[] = {"6_1", "6_1_1", "6_2", "6_3", "7", "8_1", "8_1_2", "8_2", "8_4", "8_6_2", "MI", "19_1"};
} // namespace

// Keeps a reference to tables, which must therefore outlive the dialog. The order matters:
// FormShow fills mtHeader and pages, so both must exist first, and fitToColumns measures the grids
// that FormShow creates and reads the margins of the finished layout.
TdlgSelectItemsViolazioni::TdlgSelectItemsViolazioni(TabelleViolazioni &tables, const QString &driver, QWidget *parent)
    : QDialog(parent), m_tables(tables)
{
    setObjectName(QStringLiteral("dlgSelectItemsViolazioni"));
    setWindowTitle(QStringLiteral("Correzione Violazioni riscontrate"));
    resize(1100, 600);

    lblDriver = new QLabel(driver, this);
    lblDriver->setObjectName(QStringLiteral("lblDriver"));
    QFont bold = lblDriver->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    lblDriver->setFont(bold);

    mtHeader = new QTableWidget(0, 3, this);
    mtHeader->setObjectName(QStringLiteral("mtHeader"));
    mtHeader->setHorizontalHeaderLabels({QStringLiteral("Sezione"), QStringLiteral("Prima"), QStringLiteral("Dopo")});
    mtHeader->setSelectionBehavior(QAbstractItemView::SelectRows);
    mtHeader->setSelectionMode(QAbstractItemView::SingleSelection);
    mtHeader->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mtHeader->verticalHeader()->hide();
    mtHeader->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    mtHeader->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    mtHeader->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    mtHeader->setWordWrap(true);
    // A view does not take ownership of its delegate, so the header is made its parent and deletes
    // it.
    mtHeader->setItemDelegateForColumn(0, new RoomyRows(mtHeader));
    mtHeader->setMinimumWidth(380);
    // fitToColumns reserves exactly this maximum for the header, so changing it also changes the
    // width the dialog opens with.
    mtHeader->setMaximumWidth(420);
    auto *aggiorna = new QAction(QStringLiteral("Aggiorna conteggi"), mtHeader);
    mtHeader->addAction(aggiorna);
    mtHeader->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(aggiorna, &QAction::triggered, this, &TdlgSelectItemsViolazioni::Aggiorna1Click);
    // The signal also carries the column and the previous cell; only the new row matters here. It
    // is -1 when no cell is current, which mtHeaderAfterScroll ignores.
    connect(mtHeader, &QTableWidget::currentCellChanged, this, [this](int row) { mtHeaderAfterScroll(row); });

    pages = new QStackedWidget(this);
    pages->setObjectName(QStringLiteral("pages"));

    cbMostra = new QCheckBox(QStringLiteral("Continua a mostrare questa schermata"), this);
    cbMostra->setObjectName(QStringLiteral("cbMostra"));
    cbMostra->setChecked(true);
    btnAggiorna = new QPushButton(QStringLiteral("Aggiorna"), this);
    btnApplica = new QPushButton(QStringLiteral("Applica correzioni"), this);
    btnIgnora = new QPushButton(QStringLiteral("Ignora correzioni"), this);
    btnAggiorna->setObjectName(QStringLiteral("btnAggiorna"));
    btnApplica->setObjectName(QStringLiteral("BitBtn1"));
    btnIgnora->setObjectName(QStringLiteral("btnIgnora"));
    connect(btnAggiorna, &QPushButton::clicked, this, &TdlgSelectItemsViolazioni::Aggiorna1Click);
    connect(btnApplica, &QPushButton::clicked, this, &TdlgSelectItemsViolazioni::BitBtn1Click);
    // Closes with 2, distinct from Accepted (1) and Rejected (0), so that revisione can tell
    // ignoring the corrections from closing the window.
    connect(btnIgnora, &QPushButton::clicked, this, [this] { done(Ignored); });

    auto *body = new QHBoxLayout;
    body->addWidget(mtHeader);
    body->addWidget(pages, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cbMostra);
    buttons->addStretch(1);
    buttons->addWidget(btnAggiorna);
    buttons->addWidget(btnApplica);
    buttons->addWidget(btnIgnora);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblDriver);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    // Push buttons in a dialog are auto-default, so without this Enter could press one of them and
    // end the review by accident.
    for (QPushButton *b : {btnAggiorna, btnApplica, btnIgnora})
        b->setAutoDefault(false);
    FormShow();
    fitToColumns();
}

// Example with side margins of 9 each, spacing 6 and a widest grid of 700: 18 + 420 + 6 + 700 + 12
// gives 1156, above the floor of 900. On a screen 1100 wide the dialog is cut to 1060 and the
// pages' minimum to 1060 - 420 - 40 = 600, below the 700 wanted, so that grid scrolls.
void TdlgSelectItemsViolazioni::fitToColumns()
{
    // Column widths are measured with the program's style in force (its title padding).
    ensurePolished();
    int pagesWidth = 0;
    for (const auto &[sigla, view] : m_grids) {
        view->ensurePolished();
        view->horizontalHeader()->ensurePolished();
        view->resizeColumnsToContents();
        pagesWidth = std::max(pagesWidth, neededWidth(view));
    }
    pages->setMinimumWidth(pagesWidth);
    const QMargins m = layout()->contentsMargins();
    // This replaces the provisional 1100 by 600 set in the constructor. The 900 is a floor for
    // reviews with narrow grids only; the screen limit below is applied afterwards and wins over
    // it.
    int width = std::max(900, m.left() + m.right() + mtHeader->maximumWidth() + layout()->spacing() + pagesWidth + 12);
    int height = 600;
    // Never larger than the screen: there the widest sections scroll.
    if (const QScreen *screen = this->screen()) {
        const QRect free = screen->availableGeometry();
        width = std::min(width, free.width() - 40);
        height = std::min(height, free.height() - 60);
        // The minimum set above has to come down as well, since a layout does not let the window
        // shrink below its children's minimum widths.
        pages->setMinimumWidth(std::min(pagesWidth, width - mtHeader->maximumWidth() - 40));
    }
    resize(width, height);
}

// With the review switched off no dialog is built and the answer is Ignorata, the same as pressing
// the ignore button. Otherwise exec blocks until the dialog closes: 1 becomes Applicata, 0
// Annullata, and what remains, Ignored, becomes Ignorata.
EsitoRevisione TdlgSelectItemsViolazioni::revisione(TabelleViolazioni &tables, const QString &driver, QWidget *parent)
{
    if (!SelectItemsViolazioni)
        return EsitoRevisione::Ignorata;
    TdlgSelectItemsViolazioni dlg(tables, driver, parent);
    const int r = dlg.exec();
    return r == QDialog::Accepted ? EsitoRevisione::Applicata : r == QDialog::Rejected ? EsitoRevisione::Annullata : EsitoRevisione::Ignorata;
}

// sigla must be a section m_tables knows, because the result is dereferenced at once. The model is
// built on the section's own table, the one Aggiorna1Click counts. Page owns view and view owns
// model, so nothing needs deleting by hand.
QTableView *TdlgSelectItemsViolazioni::addGrid(QWidget *page, const QString &sigla)
{
    const SezioneViolazioni *s = m_tables.sezione(sigla);
    auto *view = new QTableView(page);
    view->setObjectName(QStringLiteral("grid") + sigla);
    auto *model = new MemTableModel(*s->table, columnsOf(sigla), view);
    view->setModel(model);
    view->verticalHeader()->hide();
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->resizeColumnsToContents();
    // Registration here is what makes the grid visible to fitToColumns, grid and the reload in
    // BitBtn1Click.
    m_grids.emplace_back(sigla, view);
    return view;
}

// Detail grids are found under their own code, such as 8_4_Extra. A section left out for having no
// rows has no grid, so callers must expect nullptr.
QTableView *TdlgSelectItemsViolazioni::grid(const QString &sigla) const
{
    for (const auto &[s, v] : m_grids)
        if (s == sigla)
            return v;
    return nullptr;
}

// Meant to run once, from the constructor: it appends without clearing, so a second call would
// duplicate rows and pages. Example: with 6_1_1 empty and three rows in 6_1_1_1 the page is still
// created, and its header row shows 0, because only the summary table is counted.
void TdlgSelectItemsViolazioni::FormShow()
{
    for (const char *code : headerOrder) {
        const QString sigla = QString::fromLatin1(code);
        const SezioneViolazioni *s = m_tables.sezione(sigla);
        const int n = s->table->rowCount();
        // The 6_1_1 page also lists the days of extended driving not allowed, 8_4 the extra rests.
        const QString detail = sigla == u"6_1_1" ? QStringLiteral("6_1_1_1") : sigla == u"8_4" ? QStringLiteral("8_4_Extra") : QString();
        const int details = detail.isEmpty() ? 0 : m_tables.sezione(detail)->table->rowCount();
        if (n == 0 && details == 0)
            continue;
        auto *page = new QWidget(pages);
        auto *v = new QVBoxLayout(page);
        auto *label = new QLabel(s->title, page);
        label->setWordWrap(true);
        v->addWidget(label);
        v->addWidget(addGrid(page, sigla), 1);
        if (!detail.isEmpty()) {
            v->addWidget(new QLabel(detail == u"6_1_1_1" ? QStringLiteral("2.6.1 - Guida estesa a 10 ore non valida")
                                                         : QStringLiteral("Riposi giornalieri ridotti non validi  (EU-561/2006 Cap. 2 Art. 8 P. 4)"),
                                    page));
            v->addWidget(addGrid(page, detail), 1);
        }
        pages->addWidget(page);
        // The page is stored in the same pass that adds its header row, so index i in m_pages is
        // row i of the header. mtHeaderAfterScroll relies on this; sorting the header or skipping
        // one of the two would show the wrong page.
        m_pages.push_back({sigla, page, label});
        const int row = mtHeader->rowCount();
        mtHeader->insertRow(row);
        auto *descr = new QTableWidgetItem(s->title);
        // The visible text is the title, so the section code travels in the item's user data,
        // where Aggiorna1Click reads it back.
        descr->setData(Qt::UserRole, sigla);
        mtHeader->setItem(row, 0, descr);
        for (int col : {1, 2}) {
            auto *count = new QTableWidgetItem(QString::number(n));
            count->setTextAlignment(Qt::AlignCenter);
            mtHeader->setItem(row, col, count);
        }
    }
    mtHeader->resizeRowsToContents();
    if (mtHeader->rowCount() > 0) {
        mtHeader->selectRow(0);
        // Called directly so that the first page is shown whether or not selecting the row has
        // raised the current-cell signal.
        mtHeaderAfterScroll(0);
    }
}

void TdlgSelectItemsViolazioni::mtHeaderAfterScroll(int row)
{
    if (row < 0 || row >= int(m_pages.size()))
        return;
    pages->setCurrentWidget(m_pages[size_t(row)].page);
}

// Example: with 5 in Prima and 3 rows still selected, Dopo becomes 3 in bold red; once all 5 are
// selected again it returns to the normal colour and weight, which is why both are set on every
// pass. Only header sections are recounted, not the detail tables.
void TdlgSelectItemsViolazioni::Aggiorna1Click()
{
    for (int row = 0; row < mtHeader->rowCount(); ++row) {
        const QString sigla = mtHeader->item(row, 0)->data(Qt::UserRole).toString();
        const int dopo = TabelleViolazioni::selected(*m_tables.sezione(sigla)->table);
        QTableWidgetItem *item = mtHeader->item(row, 2);
        item->setText(QString::number(dopo));
        // A count the review changed stands out.
        const bool changed = dopo != mtHeader->item(row, 1)->text().toInt();
        item->setForeground(changed ? QColor(Qt::red) : palette().color(QPalette::Text));
        QFont f = item->font();
        f.setBold(changed);
        item->setFont(f);
    }
}

// The models are reloaded after the tables have changed beneath them, and before accept closes the
// dialog. The other ways of closing do not call applicaCorrezioni.
void TdlgSelectItemsViolazioni::BitBtn1Click()
{
    m_tables.applicaCorrezioni();
    for (const auto &[sigla, view] : m_grids)
        static_cast<MemTableModel *>(view->model())->reload();
    accept();
}

// FormShow sized the rows before the stretched title column had its real width, so their heights
// are worked out again here.
void TdlgSelectItemsViolazioni::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // The titles wrap to the width the header has once on screen.
    mtHeader->resizeRowsToContents();
}

// accept, reject and the window's close button all arrive here, so the check box counts even when
// the review is cancelled. Once it is unticked, the next revisione returns without showing
// anything.
void TdlgSelectItemsViolazioni::done(int r)
{
    SelectItemsViolazioni = cbMostra->isChecked();
    QDialog::done(r);
}
