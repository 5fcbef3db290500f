/*
 * Turns page items measured in millimetres into painter calls at a given scale, and drives that
 * painting for printers and the writing of PDFs. Each painted page gets its own font cache and a
 * record of the painter's current font and text pen, so that runs of similar texts skip repeated
 * state changes. The overflow check uses the same font choice and text flags as the painting,
 * against a 600 dpi image. PDF output goes through PdfOutput, either from finished pages or page
 * by page while the engine lays them out.
 */
#include "reports/PagePainter.h"

#include "reports/PdfOutput.h"

#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <list>
#include <tuple>
#include <unordered_map>

namespace {

// When pxPerMm matches the device's resolution the point size comes out unchanged. At 192 dpi
// drawing (7.56 px a millimetre) on a 96 dpi device, a 10 pt style becomes a 20 pt font.
QFont deviceFont(const TextStyle &s, double pxPerMm, const QPaintDevice *device)
{
    QFont f(s.family);
    // Point sizes are turned into pixels at the device's own resolution; the page is drawn at
    // pxPerMm, which may differ (zoomed preview).
    f.setPointSizeF(s.size * 25.4 * pxPerMm / device->logicalDpiY());
    f.setBold(s.bold);
    f.setItalic(s.italic);
    setNoLigatures(f);
    return f;
}

// The font a text is painted with: a shrinking text wider than its frame gets smaller, to
// the size that fits on one line.
QFont fittedFont(const QFont &font, const TextStyle &s, const QString &text, double width, const QPaintDevice *device)
{
    // A frame with no width left after its padding keeps the full font, as the ratio below would
    // give a size of zero or less.
    if (!s.shrink || width <= 0)
        return font;
    const double needed = QFontMetricsF(font, device).horizontalAdvance(text);
    if (needed <= width)
        return font;
    // For example, a 10 pt text needing 120 px in a frame of 100 px becomes 10 * 100 / 120 * 0.97,
    // about 8.1 pt.
    QFont smaller = font;
    // A little below the exact ratio: glyph advances do not scale quite linearly with the size.
    smaller.setPointSizeF(font.pointSizeF() * width / needed * 0.97);
    return smaller;
}

// Shrinking wins over wrapping: fittedFont measures the text as a single line, so it must also be
// painted as one.
int textFlags(const TextStyle &s) { return int(s.align) | (s.wrap && !s.shrink ? Qt::TextWordWrap : 0); }

QPen pen(const QColor &c, double widthMm, double pxPerMm)
{
    if (widthMm <= 0)
        return Qt::NoPen;
    // At least one pixel wide, so that thin rules stay visible at low resolution: 0.1 mm at 3.78
    // px a millimetre would be 0.38 px.
    QPen p(c, std::max(1.0, widthMm * pxPerMm));
    p.setCapStyle(Qt::FlatCap);
    return p;
}

// Fonts are made once for each style met on a page, and shared by the styles that ask for the
// same font: most texts share a handful of them.
class FontCache {
public:
    FontCache(double pxPerMm, const QPaintDevice *device) : m_k(pxPerMm), m_device(device) {}
    // Looks first at the last style asked for, then at the styles already met, by address, and
    // last at the fonts themselves by family, size, bold and italic. Styles must therefore outlive
    // the cache and stay unchanged meanwhile. Equal styles get the same reference, which lets
    // paintText compare fonts by address.
    const QFont &font(const TextStyle &s)
    {
        if (&s != m_last) {
            auto it = m_byStyle.find(&s);
            if (it == m_byStyle.end()) {
                const Key key{s.family, s.size, s.bold, s.italic};
                auto same = std::find_if(m_fonts.begin(), m_fonts.end(), [&](const auto &f) { return f.first == key; });
                if (same == m_fonts.end())
                    same = m_fonts.insert(m_fonts.end(), {key, deviceFont(s, m_k, m_device)});
                it = m_byStyle.emplace(&s, &same->second).first;
            }
            m_last = &s;
            m_current = it->second;
        }
        return *m_current;
    }

private:
    using Key = std::tuple<QString, double, bool, bool>;
    double m_k;
    const QPaintDevice *m_device;
    std::list<std::pair<Key, QFont>> m_fonts; // stable addresses
    // Points into m_fonts, which must stay a container that does not move its elements when it
    // grows; PainterState holds such pointers too.
    std::unordered_map<const TextStyle *, const QFont *> m_byStyle;
    const TextStyle *m_last = nullptr;
    const QFont *m_current = nullptr;
};

// The pen and font last given to the painter: setting them again costs the painter a new font
// (looked up under a lock all painting threads share) and a new pen for every text.
struct PainterState {
    const QFont *font = nullptr; // null: some other font (a fitted one)
    QColor textColor;
    bool textPen = false; // the pen is a text's, of textColor
};

// Fill and border are painted even when the item has no text. The state must describe what the
// painter really holds: whoever sets another pen or font in between has to update it, or the next
// text is drawn with the wrong one.
void paintText(QPainter &p, const PreparedReport &report, const PageItem &item, const QRectF &r, double k, FontCache &fonts,
               PainterState &state)
{
    const TextStyle &s = *item.style;
    if (s.fill.isValid())
        p.fillRect(r, s.fill);
    if (s.border > 0) {
        p.setPen(pen(s.borderColor, s.border, k));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        state.textPen = false;
    }
    if (item.text.isEmpty())
        return;
    // Padding narrows the text at the left and right only; the height of the frame stays whole.
    const double pad = s.padding * k;
    const QRectF inner = r.adjusted(pad, 0, -pad, 0);
    const QString text = report.itemText(item);
    const QFont &font = fonts.font(s);
    if (s.shrink) {
        // An unshrunk result equals the cached font and can be recorded by its address. A shrunk
        // one is local to this call, so null is recorded and the next text sets its font again.
        const QFont fitted = fittedFont(font, s, text, inner.width(), p.device());
        const bool same = fitted == font;
        if (!same || state.font != &font) {
            p.setFont(fitted);
            state.font = same ? &font : nullptr;
        }
    } else if (state.font != &font) {
        p.setFont(font);
        state.font = &font;
    }
    if (!state.textPen || state.textColor != s.color) {
        p.setPen(s.color);
        state.textPen = true;
        state.textColor = s.color;
    }
    // Without Qt::TextDontClip a text longer than its frame is cut at the frame, as on paper forms.
    p.drawText(inner, textFlags(s), text);
}

} // namespace

void paintDrawing(QPainter &p, const QPicture &drawing)
{
    const QPaintDevice *device = p.device();
    p.save();
    // A drawing records only the changes from a fresh painter's state: it starts from that state.
    p.setPen(QPen());
    p.setBrush(Qt::NoBrush);
    p.setFont(QFont());
    p.setOpacity(1);
    // Cancels the scaling that drawPicture applies: a 96 dpi drawing on a 600 dpi device would be
    // enlarged 6.25 times, and is first scaled by 0.16.
    p.scale(double(drawing.logicalDpiX()) / device->logicalDpiX(), double(drawing.logicalDpiY()) / device->logicalDpiY());
    p.drawPicture(QPointF(0, 0), drawing);
    p.restore();
}

// The page index counts from 0, unlike the page numbers printReport takes; at() throws when it is
// out of range.
void paintPreparedPage(QPainter &p, const PreparedReport &report, int page, double k, QPointF origin)
{
    paintPreparedPage(p, report, report.pages.at(size_t(page)), k, origin);
}

void paintPreparedPage(QPainter &p, const PreparedReport &report, const PreparedPage &page, double k, QPointF origin)
{
    const auto map = [&](const QRectF &r) {
        return QRectF(origin.x() + r.x() * k, origin.y() + r.y() * k, r.width() * k, r.height() * k);
    };
    // Both start afresh for each page, so the first text sets font and pen whatever the painter
    // held before.
    FontCache fonts(k, p.device());
    PainterState state;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const PageItem &item : page.items) {
        const QRectF r = map(item.rect);
        switch (item.kind) {
        case PageItem::Kind::Text: paintText(p, report, item, r, k, fonts, state); break;
        case PageItem::Kind::Line:
            p.setPen(pen(item.color, item.lineWidth, k));
            state.textPen = false;
            // The line is the diagonal of its rectangle: zero height makes it horizontal, zero
            // width vertical.
            p.drawLine(r.topLeft(), r.bottomRight());
            break;
        case PageItem::Kind::Rect:
            p.setPen(pen(item.color, item.lineWidth, k));
            state.textPen = false;
            // Set in both cases, since a brush left by an earlier item would otherwise fill a
            // rectangle that has no fill.
            p.setBrush(item.fill.isValid() ? QBrush(item.fill) : QBrush(Qt::NoBrush));
            p.drawRect(r);
            break;
        case PageItem::Kind::Image: p.drawImage(r, item.image); break;
        case PageItem::Kind::Drawing: {
            // Stretches the drawing's bounding rectangle onto the item's frame. Points pass
            // through the transforms from last to first: moved to zero, scaled, then moved to the
            // frame. Width and height scale separately, so proportions hold only if the frame
            // shares them.
            const QRectF from = item.drawing->boundingRect();
            p.save();
            p.translate(r.topLeft());
            p.scale(r.width() / from.width(), r.height() / from.height());
            p.translate(-from.topLeft());
            paintDrawing(p, *item.drawing);
            // Brings back the pen and font from before the drawing, so the recorded state still
            // holds and needs no reset here.
            p.restore();
            break;
        }
        case PageItem::Kind::Polyline: {
            QPolygonF points;
            points.reserve(item.points.size());
            // Points are in page millimetres, not relative to the item's rectangle, so they take
            // the same origin and scale as map applies.
            for (const QPointF &pt : item.points)
                points << QPointF(origin.x() + pt.x() * k, origin.y() + pt.y() * k);
            p.setPen(pen(item.color, item.lineWidth, k));
            state.textPen = false;
            p.setBrush(Qt::NoBrush);
            p.drawPolyline(points);
            break;
        }
        }
    }
    p.restore();
}

QStringList textOverflows(const PreparedReport &report)
{
    // Measured as on a 600 dpi page, the resolution of the PDF output.
    QImage device(1, 1, QImage::Format_RGB32);
    const double k = 600 / 25.4;
    device.setDotsPerMeterX(int(std::lround(k * 1000)));
    device.setDotsPerMeterY(int(std::lround(k * 1000)));
    FontCache fonts(k, &device);
    QStringList overflows;
    for (int page = 0; page < report.pageCount(); ++page) {
        for (const PageItem &item : report.pages[size_t(page)].items) {
            if (item.kind != PageItem::Kind::Text || item.text.isEmpty())
                continue;
            const TextStyle &s = *item.style;
            const QString text = report.itemText(item);
            // Padding comes off both sides of the width, as in paintText, while the height is
            // taken whole.
            const QRectF inner(0, 0, (item.rect.width() - 2 * s.padding) * k, item.rect.height() * k);
            const QFontMetricsF fm(fittedFont(fonts.font(s), s, text, inner.width(), &device), &device);
            // The nearly endless height lets wrapped text run to as many lines as it needs, so its
            // full height can be compared with the frame.
            const QRectF needed = fm.boundingRect(QRectF(0, 0, inner.width(), 1e9), textFlags(s), text);
            // Half a tenth of a millimetre of tolerance for rounding.
            if (needed.width() > inner.width() + 0.05 * k || needed.height() > inner.height() + 0.05 * k)
                overflows << QStringLiteral("pagina %1: \"%2\" (%3 x %4 mm in %5 x %6 mm)")
                                 .arg(page + 1)
                                 .arg(text)
                                 .arg(needed.width() / k + 2 * s.padding, 0, 'f', 1)
                                 .arg(needed.height() / k, 0, 'f', 1)
                                 .arg(item.rect.width(), 0, 'f', 1)
                                 .arg(item.rect.height(), 0, 'f', 1);
        }
    }
    return overflows;
}

QPageLayout pageLayout(const PreparedPage &page)
{
    const bool landscape = page.size.width() > page.size.height();
    // The size is handed over upright and the orientation turns it: a 297 x 210 page becomes 210 x
    // 297 with Landscape.
    const QSizeF portrait = landscape ? page.size.transposed() : page.size;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

bool writeReportPdf(const PreparedReport &report, const QString &path, QString *error)
{
    // Refused before any PdfOutput exists.
    if (report.pages.empty()) {
        if (error)
            *error = QStringLiteral("nessuna pagina");
        return false;
    }
    PdfOutput pdf;
    pdf.expectPages(report.pageCount());
    for (const PreparedPage &page : report.pages)
        pdf.add(report, page);
    return pdf.finish(path, error);
}

bool writeReportPdf(ReportEngine &rep, const QString &path, QString *error)
{
    if (!rep.hasPendingReport())
        return writeReportPdf(rep.prepared(), path, error);
    PreparedReport &out = rep.prepared();
    int total = 0;
    // A printed page count must be known before the first page is written, so a first pass lays
    // out the report with a callback that keeps nothing, just to count. Otherwise total stays 0
    // and one pass is enough.
    if (rep.printsPageCount()) {
        rep.layOut(out, [](const PreparedReport &, const PreparedPage &) {}, false);
        total = out.pageCount();
    }
    PdfOutput pdf;
    pdf.expectPages(total);
    // Each page is moved into the PDF as soon as it is laid out, so its items must not be read
    // from the engine's report afterwards.
    rep.layOut(out, [&](const PreparedReport &r, PreparedPage &page) { pdf.add(r, std::move(page)); }, false, total);
    return pdf.finish(path, error);
}

bool printReport(const PreparedReport &report, QPrinter &printer, int fromPage, int toPage)
{
    if (report.isEmpty())
        return false;
    // An end of 0 or past the last page becomes the last page: in a report of 5 pages, 0 to 0
    // prints 1 to 5 and 3 to 9 prints 3 to 5.
    const int first = std::max(1, fromPage), last = toPage <= 0 ? report.pageCount() : std::min(toPage, report.pageCount());
    printer.setFullPage(true);
    // QPrinter takes a layout before painting begins or right before newPage, so the first page's
    // is set here and later ones in the loop, which lets sizes and orientations mix.
    printer.setPageLayout(pageLayout(report.pages[size_t(first - 1)]));
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    for (int i = first; i <= last; ++i) {
        if (i > first) {
            printer.setPageLayout(pageLayout(report.pages[size_t(i - 1)]));
            printer.newPage();
        }
        const double k = printer.resolution() / 25.4;
        paintPreparedPage(painter, report, i - 1, k);
    }
    return painter.end();
}
