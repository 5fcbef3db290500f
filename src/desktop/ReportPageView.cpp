/*
 * Draws one page of a report it only points to, so the report must stay alive while it is set.
 * Each change of report, page or zoom resizes the widget to the page. Painting runs from
 * background, shadow and paper through the page content to the highlight on top.
 */
#include "desktop/ReportPageView.h"

#include "reports/PagePainter.h"

#include <QPainter>

namespace {
constexpr int Shadow = 4;
}

ReportPageView::ReportPageView(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void ReportPageView::setReport(const PreparedReport *report)
{
    m_report = report;
    m_page = 0;
    m_highlight = QRectF();
    resizeToPage();
}

void ReportPageView::setPage(int page)
{
    // A highlight belongs to one page and is dropped with it, so a new one has to be set after
    // this call.
    m_page = page;
    m_highlight = QRectF();
    resizeToPage();
    update();
}

void ReportPageView::setZoom(double zoom)
{
    m_zoom = zoom;
    resizeToPage();
    update();
}

// An inch is 25.4 mm: at 96 dpi and zoom 1 this gives about 3.78 pixels, so a page 210 mm wide
// takes 793.
double ReportPageView::pxPerMm() const { return m_zoom * logicalDpiX() / 25.4; }

QSize ReportPageView::sizeHint() const
{
    if (!m_report || m_report->isEmpty())
        return {400, 560};
    const QSizeF mm = m_report->pages.at(size_t(m_page)).size;
    return QSize(int(mm.width() * pxPerMm()) + 2 * Shadow, int(mm.height() * pxPerMm()) + 2 * Shadow);
}

void ReportPageView::resizeToPage() { resize(sizeHint()); }

void ReportPageView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Dark));
    if (!m_report || m_report->isEmpty())
        return;
    const QSizeF mm = m_report->pages.at(size_t(m_page)).size;
    const double k = pxPerMm();
    const QRectF paper(0, 0, mm.width() * k, mm.height() * k);
    p.fillRect(paper.translated(Shadow, Shadow), QColor(0, 0, 0, 90));
    p.fillRect(paper, Qt::white);
    paintPreparedPage(p, *m_report, m_page, k);
    if (!m_highlight.isNull()) {
        const QRectF r(m_highlight.x() * k, m_highlight.y() * k, m_highlight.width() * k, m_highlight.height() * k);
        p.fillRect(r, QColor(255, 210, 0, 90));
        p.setPen(QPen(QColor(230, 140, 0), 2));
        p.drawRect(r);
    }
}
