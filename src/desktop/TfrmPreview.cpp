/*
 * Shows a prepared report page by page and lets the user move, zoom, search, print and save it.
 * The engine owns the report; the dialog only reads it, so the engine must outlive the dialog.
 * Page changes go through goToPage, which moves the view, resets the search position and lets
 * updateNavigation bring the tool bar into line. Pages are counted from 1 in the tool bar and in
 * goToPage, but from 0 in the page view and in the search position. The fitted zooms are computed
 * again when the page area changes size.
 */
#include "desktop/TfrmPreview.h"

#include "core/AppPaths.h"
#include "core/Interaction.h"
#include "core/UserSettings.h"
#include "desktop/ReportPageView.h"
#include "reports/PagePainter.h"
#include "reports/ReportEngine.h"
#include "reports/ReportOutputs.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Both values are negative, which no real zoom factor is, so they can share the combo box data
// with the factors and eventFilter can recognise them by their sign.
constexpr double FitWidth = -1, FitPage = -2;

QToolButton *toolButton(QWidget *parent, const QString &text, QStyle::StandardPixmap icon, const QString &tip)
{
    auto *b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(tip);
    // SP_CustomBase stands for "no icon" here. With an icon, an empty text gives a button with the
    // icon alone.
    if (icon != QStyle::SP_CustomBase) {
        b->setIcon(parent->style()->standardIcon(icon));
        b->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    }
    b->setAutoRaise(true);
    return b;
}

} // namespace

TfrmPreview::TfrmPreview(ReportEngine &engine, QWidget *parent) : QDialog(parent), m_engine(engine)
{
    setObjectName(QStringLiteral("frmPreview"));
    setWindowTitle(QStringLiteral("Anteprima di stampa"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QWidget(this);
    // The tool bar comes first because the end of the constructor uses cbZoom and the page
    // controls that it creates.
    buildToolBar(bar);
    layout->addWidget(bar);

    pageView = new ReportPageView;
    // The view gets the address of the engine's report, so the report must stay in place while the
    // dialog is open.
    pageView->setReport(&m_engine.prepared());
    scroll = new QScrollArea(this);
    scroll->setBackgroundRole(QPalette::Dark);
    scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll->setWidget(pageView);
    layout->addWidget(scroll, 1);
    // The viewport receives the resize events of the page area, which eventFilter uses for the
    // fitted zooms.
    scroll->viewport()->installEventFilter(this);

    resize(900, 1000);
    // The box stands on its first entry, 50%, until now. Moving it to the page width fires
    // zoomChosen, which sets the first zoom, so this must come after pageView and scroll exist.
    cbZoom->setCurrentIndex(cbZoom->findData(FitWidth));
    updateNavigation();
}

void TfrmPreview::buildToolBar(QWidget *bar)
{
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(6, 4, 6, 4);
    btnPrint = toolButton(bar, QStringLiteral("Stampa"), QStyle::SP_DialogOkButton, QStringLiteral("Stampa il rapporto"));
    btnPdf = toolButton(bar, QStringLiteral("PDF"), QStyle::SP_DialogSaveButton, QStringLiteral("Salva come PDF"));
    btnExcel = toolButton(bar, QStringLiteral("Excel"), QStyle::SP_DialogSaveButton, QStringLiteral("Salva come foglio di calcolo"));
    btnFirst = toolButton(bar, QString(), QStyle::SP_MediaSkipBackward, QStringLiteral("Prima pagina"));
    btnPrior = toolButton(bar, QString(), QStyle::SP_MediaSeekBackward, QStringLiteral("Pagina precedente"));
    btnNext = toolButton(bar, QString(), QStyle::SP_MediaSeekForward, QStringLiteral("Pagina successiva"));
    btnLast = toolButton(bar, QString(), QStyle::SP_MediaSkipForward, QStringLiteral("Ultima pagina"));
    edPage = new QSpinBox(bar);
    edPage->setMinimum(1);
    lblPages = new QLabel(bar);
    cbZoom = new QComboBox(bar);
    // The entry shows the percentage and its data holds the factor: 125 is listed as "125%" and
    // stored as 1.25.
    for (int z : {50, 75, 100, 125, 150, 200})
        cbZoom->addItem(QStringLiteral("%1%").arg(z), z / 100.0);
    cbZoom->addItem(QStringLiteral("Larghezza pagina"), FitWidth);
    cbZoom->addItem(QStringLiteral("Pagina intera"), FitPage);
    edFind = new QLineEdit(bar);
    edFind->setPlaceholderText(QStringLiteral("Testo da cercare"));
    edFind->setClearButtonEnabled(true);
    btnFind = toolButton(bar, QStringLiteral("Trova"), QStyle::SP_FileDialogContentsView, QStringLiteral("Trova il testo successivo"));

    for (QWidget *w : {static_cast<QWidget *>(btnPrint), static_cast<QWidget *>(btnPdf), static_cast<QWidget *>(btnExcel)})
        h->addWidget(w);
    h->addSpacing(16);
    for (QWidget *w : {static_cast<QWidget *>(btnFirst), static_cast<QWidget *>(btnPrior), static_cast<QWidget *>(edPage),
                       static_cast<QWidget *>(lblPages), static_cast<QWidget *>(btnNext), static_cast<QWidget *>(btnLast)})
        h->addWidget(w);
    h->addSpacing(16);
    h->addWidget(cbZoom);
    h->addStretch(1);
    h->addWidget(edFind);
    h->addWidget(btnFind);

    // The signals are connected after the widgets are filled. The first addItem selects an entry
    // and setMinimum(1) moves the spin box from 0 to 1; connected earlier, both would call code
    // that needs pageView before it exists.
    connect(btnPrint, &QToolButton::clicked, this, &TfrmPreview::print);
    connect(btnPdf, &QToolButton::clicked, this, &TfrmPreview::savePdf);
    connect(btnExcel, &QToolButton::clicked, this, &TfrmPreview::saveExcel);
    connect(btnFirst, &QToolButton::clicked, this, [this] { goToPage(1); });
    // Page numbers outside the report need no test here, because goToPage brings them back into
    // range.
    connect(btnPrior, &QToolButton::clicked, this, [this] { goToPage(currentPage() - 1); });
    connect(btnNext, &QToolButton::clicked, this, [this] { goToPage(currentPage() + 1); });
    connect(btnLast, &QToolButton::clicked, this, [this] { goToPage(pageCount()); });
    connect(edPage, &QSpinBox::valueChanged, this, [this](int p) {
        if (p != currentPage())
            goToPage(p);
    });
    connect(cbZoom, &QComboBox::currentIndexChanged, this, &TfrmPreview::zoomChosen);
    connect(btnFind, &QToolButton::clicked, this, [this] { findNext(edFind->text()); });
    connect(edFind, &QLineEdit::returnPressed, this, [this] { findNext(edFind->text()); });
    // New search text starts again from the top of the page on view, since item -1 makes findNext
    // begin at item 0.
    connect(edFind, &QLineEdit::textChanged, this, [this] {
        m_foundPage = currentPage() - 1;
        m_foundItem = -1;
    });
}

int TfrmPreview::currentPage() const { return pageView->page() + 1; }

int TfrmPreview::pageCount() const { return m_engine.prepared().pageCount(); }

void TfrmPreview::goToPage(int page)
{
    // An empty report must be left here: std::clamp needs a lower bound that is not above the
    // upper one, and the range 1 to 0 breaks that.
    if (pageCount() == 0)
        return;
    // In a report of 5 pages, 0 becomes 1 and 9 becomes 5.
    page = std::clamp(page, 1, pageCount());
    if (page != currentPage()) {
        pageView->setPage(page - 1);
        scroll->verticalScrollBar()->setValue(0);
        // After a page change the search goes on from the top of the new page rather than from the
        // last hit.
        m_foundPage = page - 1;
        m_foundItem = -1;
    }
    // Also done when the page stays the same, so that the page box shows the real page again.
    updateNavigation();
}

void TfrmPreview::updateNavigation()
{
    const int n = pageCount();
    // Changing the maximum or the value would emit valueChanged and lead back into goToPage, so
    // the box is silent while it is brought into line.
    edPage->blockSignals(true);
    // The maximum stays at 1 for an empty report, because the minimum is 1.
    edPage->setMaximum(std::max(1, n));
    edPage->setValue(currentPage());
    edPage->blockSignals(false);
    lblPages->setText(QStringLiteral("di %1").arg(n));
    btnFirst->setEnabled(currentPage() > 1);
    btnPrior->setEnabled(currentPage() > 1);
    btnNext->setEnabled(currentPage() < n);
    btnLast->setEnabled(currentPage() < n);
    for (QWidget *w : {static_cast<QWidget *>(btnPrint), static_cast<QWidget *>(btnPdf), static_cast<QWidget *>(btnExcel),
                       static_cast<QWidget *>(btnFind)})
        w->setEnabled(n > 0);
}

// Keeps the zoom between 10% and 800%, also for the fitted zooms of very small or very large
// windows.
void TfrmPreview::setZoom(double factor) { pageView->setZoom(std::clamp(factor, 0.1, 8.0)); }

double TfrmPreview::zoom() const { return pageView->zoom(); }

void TfrmPreview::fitWidth()
{
    if (pageCount() == 0)
        return;
    const QSizeF mm = m_engine.prepared().pages.at(size_t(pageView->page())).size;
    // Measured without the scroll bars, which come and go with the zoom itself.
    const double available = scroll->contentsRect().width() - scroll->verticalScrollBar()->sizeHint().width() - 32;
    // Page sizes are in millimetres and 25.4 of them make an inch. A page 210 mm wide at 96 dpi
    // takes about 794 pixels at full size, so 900 available pixels give a zoom of about 1.13.
    setZoom(available / (mm.width() * pageView->logicalDpiX() / 25.4));
}

void TfrmPreview::fitPage()
{
    if (pageCount() == 0)
        return;
    const QSizeF mm = m_engine.prepared().pages.at(size_t(pageView->page())).size;
    const double perMm = pageView->logicalDpiX() / 25.4;
    const QSize v = scroll->contentsRect().size() - QSize(32, 32);
    // The smaller ratio wins, so that both sides fit. For 210 x 297 mm at 96 dpi in 868 x 900
    // pixels the ratios are about 1.09 and 0.80, and 0.80 is used.
    setZoom(std::min(v.width() / (mm.width() * perMm), v.height() / (mm.height() * perMm)));
}

void TfrmPreview::zoomChosen(int index)
{
    // Comparing these doubles exactly is sound, because the box holds the very constants they are
    // compared with.
    const double z = cbZoom->itemData(index).toDouble();
    if (z == FitWidth)
        fitWidth();
    else if (z == FitPage)
        fitPage();
    else
        setZoom(z);
}

bool TfrmPreview::findNext(const QString &text)
{
    const PreparedReport &r = m_engine.prepared();
    if (text.isEmpty() || r.isEmpty())
        return false;
    // From the item after the last one found, through the pages, round to where it started.
    const int pages = r.pageCount();
    // The starting page is visited twice, first from the item after the last hit and at the end
    // from its top. With 3 pages and a hit on page index 1 the order is 1, 2, 0, 1, so a single
    // hit is found again.
    for (int step = 0; step <= pages; ++step) {
        const int page = (m_foundPage + step) % pages;
        const auto &items = r.pages[size_t(page)].items;
        const int start = step == 0 ? m_foundItem + 1 : 0;
        for (int i = start; i < int(items.size()); ++i) {
            const PageItem &item = items[size_t(i)];
            // A hit is a whole text item: two matches inside one item count once, and words split
            // over two items are not found. Letter case is ignored.
            if (item.kind != PageItem::Kind::Text || !r.itemText(item).contains(text, Qt::CaseInsensitive))
                continue;
            goToPage(page + 1);
            // Stored after goToPage, which resets the search position when the page changes; the
            // other way round the next search would find the same item again.
            m_foundPage = page;
            m_foundItem = i;
            pageView->setHighlight(item.rect);
            // Item rectangles are in millimetres and the scroll area works in pixels, so the
            // centre of the hit is converted at the current zoom.
            const double k = pageView->pxPerMm();
            scroll->ensureVisible(int(item.rect.center().x() * k), int(item.rect.center().y() * k), 50, 100);
            return true;
        }
    }
    // After a failed search the next one starts at the top of the same page.
    m_foundItem = -1;
    userInteraction().information(QStringLiteral("Il testo \"%1\" non è stato trovato.").arg(text));
    return false;
}

bool TfrmPreview::printTo(QPrinter &printer, int fromPage, int toPage)
{
    return printReport(m_engine.prepared(), printer, fromPage, toPage);
}

void TfrmPreview::print()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, pageCount());
    // Without this option the user could not choose a range of pages.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Page numbers are passed on only when the user chose a range; otherwise both are 0.
    const bool range = printer.printRange() == QPrinter::PageRange;
    if (!printTo(printer, range ? printer.fromPage() : 0, range ? printer.toPage() : 0))
        userInteraction().warning(QStringLiteral("Si è verificato un errore nella stampa del report."));
}

QString TfrmPreview::chooseFile(const QString &caption, const QString &filter, const QString &extension)
{
    QString file = userInteraction().chooseSaveFile(caption, lastFolder(FolderPurpose::Report), filter);
    if (file.isEmpty())
        return file;
    // The folder is kept for later report saves, also those made outside the preview, because the
    // purpose is the same.
    rememberFolder(FolderPurpose::Report, file);
    if (!file.endsWith(extension, Qt::CaseInsensitive))
        file += extension;
    return file;
}

void TfrmPreview::savePdf()
{
    const QString file = chooseFile(QStringLiteral("Salva come PDF"), QStringLiteral("File PDF (*.pdf)"), QStringLiteral(".pdf"));
    // The name is tested first, so a cancelled choice writes nothing, and opening is offered only
    // after a successful save. The engine is passed along so that the report on view is the one
    // saved.
    if (!file.isEmpty() && mySaveReport(file, m_engine))
        offerToOpenSaved(file);
}

void TfrmPreview::saveExcel()
{
    const QString file =
        chooseFile(QStringLiteral("Salva come foglio di calcolo"), QStringLiteral("File di excel (*.xlsx)"), QStringLiteral(".xlsx"));
    if (!file.isEmpty() && mySaveReportExcel(file, m_engine))
        offerToOpenSaved(file);
}

// These keys arrive here only when the focused control has not used them itself. Home and End need
// Ctrl; without it they fall through to QDialog, like the keys not listed here.
void TfrmPreview::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageDown: goToPage(currentPage() + 1); return;
    case Qt::Key_PageUp: goToPage(currentPage() - 1); return;
    case Qt::Key_Home:
        if (event->modifiers() & Qt::ControlModifier) {
            goToPage(1);
            return;
        }
        break;
    case Qt::Key_End:
        if (event->modifiers() & Qt::ControlModifier) {
            goToPage(pageCount());
            return;
        }
        break;
    default: break;
    }
    QDialog::keyPressEvent(event);
}

// Acts only in the two fitted modes, whose data is negative. A new zoom can show or hide a scroll
// bar and resize the viewport again, but fitWidth and fitPage measure the frame's contents and not
// the viewport, so the second pass gets the same zoom and it settles.
bool TfrmPreview::eventFilter(QObject *watched, QEvent *event)
{
    // The fitted zooms follow the size of the page area.
    if (watched == scroll->viewport() && event->type() == QEvent::Resize && cbZoom->currentData().toDouble() < 0)
        zoomChosen(cbZoom->currentIndex());
    // The event is passed on, so the scroll area still handles its own resize.
    return QDialog::eventFilter(watched, event);
}

void showReportPreview(ReportEngine &engine, QWidget *parent)
{
    // A report that is still pending counts as something to show; the message appears only when
    // there are neither pages nor a pending report.
    if (engine.prepared().isEmpty() && !engine.hasPendingReport()) {
        userInteraction().information(QStringLiteral("Il rapporto non ha pagine da mostrare."));
        return;
    }
    TfrmPreview preview(engine, parent);
    // Returns when the preview is closed, so the caller's engine is in use until then.
    preview.exec();
}
