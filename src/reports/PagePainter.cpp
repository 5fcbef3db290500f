#include "reports/PagePainter.h"

#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <unordered_map>

namespace {

QFont deviceFont(const TextStyle &s, double pxPerMm, const QPaintDevice *device)
{
    QFont f(s.family);
    // Point sizes are turned into pixels at the device's own resolution; the page is drawn at
    // pxPerMm, which may differ (zoomed preview).
    f.setPointSizeF(s.size * 25.4 * pxPerMm / device->logicalDpiY());
    f.setBold(s.bold);
    f.setItalic(s.italic);
    return f;
}

QPen pen(const QColor &c, double widthMm, double pxPerMm)
{
    if (widthMm <= 0)
        return Qt::NoPen;
    QPen p(c, std::max(1.0, widthMm * pxPerMm));
    p.setCapStyle(Qt::FlatCap);
    return p;
}

// Fonts are made once for each style met on a page: most texts share a handful of styles.
class FontCache {
public:
    FontCache(double pxPerMm, const QPaintDevice *device) : m_k(pxPerMm), m_device(device) {}
    const QFont &font(const TextStyle &s)
    {
        if (&s != m_last) {
            auto it = m_fonts.find(&s);
            if (it == m_fonts.end())
                it = m_fonts.emplace(&s, deviceFont(s, m_k, m_device)).first;
            m_last = &s;
            m_current = &it->second;
        }
        return *m_current;
    }

private:
    double m_k;
    const QPaintDevice *m_device;
    std::unordered_map<const TextStyle *, QFont> m_fonts;
    const TextStyle *m_last = nullptr;
    const QFont *m_current = nullptr;
};

void paintText(QPainter &p, const PreparedReport &report, const PageItem &item, const QRectF &r, double k, FontCache &fonts)
{
    const TextStyle &s = *item.style;
    if (s.fill.isValid())
        p.fillRect(r, s.fill);
    if (s.border > 0) {
        p.setPen(pen(s.borderColor, s.border, k));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
    }
    if (item.text.isEmpty())
        return;
    p.setFont(fonts.font(s));
    p.setPen(s.color);
    const double pad = s.padding * k;
    // Without Qt::TextDontClip a text longer than its frame is cut at the frame, as on paper forms.
    p.drawText(r.adjusted(pad, 0, -pad, 0), int(s.align) | (s.wrap ? Qt::TextWordWrap : 0), report.itemText(item));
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
    p.scale(double(drawing.logicalDpiX()) / device->logicalDpiX(), double(drawing.logicalDpiY()) / device->logicalDpiY());
    p.drawPicture(QPointF(0, 0), drawing);
    p.restore();
}

void paintPreparedPage(QPainter &p, const PreparedReport &report, int page, double k, QPointF origin)
{
    paintPreparedPage(p, report, report.pages.at(size_t(page)), k, origin);
}

void paintPreparedPage(QPainter &p, const PreparedReport &report, const PreparedPage &page, double k, QPointF origin)
{
    const auto map = [&](const QRectF &r) {
        return QRectF(origin.x() + r.x() * k, origin.y() + r.y() * k, r.width() * k, r.height() * k);
    };
    FontCache fonts(k, p.device());
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const PageItem &item : page.items) {
        const QRectF r = map(item.rect);
        switch (item.kind) {
        case PageItem::Kind::Text: paintText(p, report, item, r, k, fonts); break;
        case PageItem::Kind::Line:
            p.setPen(pen(item.color, item.lineWidth, k));
            p.drawLine(r.topLeft(), r.bottomRight());
            break;
        case PageItem::Kind::Rect:
            p.setPen(pen(item.color, item.lineWidth, k));
            p.setBrush(item.fill.isValid() ? QBrush(item.fill) : QBrush(Qt::NoBrush));
            p.drawRect(r);
            break;
        case PageItem::Kind::Image: p.drawImage(r, item.image); break;
        case PageItem::Kind::Drawing: {
            const QRectF from = item.drawing->boundingRect();
            p.save();
            p.translate(r.topLeft());
            p.scale(r.width() / from.width(), r.height() / from.height());
            p.translate(-from.topLeft());
            paintDrawing(p, *item.drawing);
            p.restore();
            break;
        }
        case PageItem::Kind::Polyline: {
            QPolygonF points;
            points.reserve(item.points.size());
            for (const QPointF &pt : item.points)
                points << QPointF(origin.x() + pt.x() * k, origin.y() + pt.y() * k);
            p.setPen(pen(item.color, item.lineWidth, k));
            p.setBrush(Qt::NoBrush);
            p.drawPolyline(points);
            break;
        }
        }
    }
    p.restore();
}

namespace {

QPageLayout layoutOf(const PreparedPage &page)
{
    const bool landscape = page.size.width() > page.size.height();
    const QSizeF portrait = landscape ? page.size.transposed() : page.size;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// The PDF writer has no author or subject: they are added to the document's information
// dictionary afterwards, and the cross-reference offsets that follow it moved accordingly.
bool addInfoEntries(const QString &path, const QByteArray &entries)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray pdf = f.readAll();
    f.close();
    const int infoRef = pdf.lastIndexOf("/Info ");
    if (infoRef < 0)
        return false;
    const QByteArray objNumber = pdf.mid(infoRef + 6).split(' ').value(0);
    const int obj = pdf.indexOf("\n" + objNumber + " 0 obj");
    const int dict = obj < 0 ? -1 : pdf.indexOf("<<", obj);
    const int xref = pdf.lastIndexOf("\nxref\n");
    if (dict < 0 || xref < 0 || dict > xref)
        return false;
    const int insertAt = dict + 2;
    pdf.insert(insertAt, entries);
    const qsizetype delta = entries.size();
    // After "xref" and the "first count" line come entries of 20 bytes: "0000012345 00000 n \n".
    const int xrefLine = xref + int(delta) + 1;
    int pos = pdf.indexOf('\n', pdf.indexOf('\n', xrefLine) + 1) + 1;
    for (; pos + 20 <= pdf.size(); pos += 20) {
        const char type = pdf.at(pos + 17);
        if (type != 'n' && type != 'f')
            break;
        const qlonglong off = pdf.mid(pos, 10).toLongLong();
        if (type == 'n' && off > insertAt)
            pdf.replace(pos, 10, QByteArray::number(off + delta).rightJustified(10, '0'));
    }
    const int start = pdf.lastIndexOf("startxref\n");
    if (start < 0)
        return false;
    const int numAt = start + 10, numEnd = pdf.indexOf('\n', numAt);
    const qlonglong old = pdf.mid(numAt, numEnd - numAt).trimmed().toLongLong();
    pdf.replace(numAt, numEnd - numAt, QByteArray::number(old + delta));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(pdf) == pdf.size() && f.flush();
}

} // namespace

namespace {

// A PDF written page by page: the writer starts with the first page's layout.
class PdfOutput {
public:
    explicit PdfOutput(const QString &path) : m_path(path), m_writer(path)
    {
        m_writer.setTitle(QStringLiteral("Cronarca Export"));
        m_writer.setCreator(QStringLiteral("Cronarca"));
        m_writer.setResolution(600);
        m_writer.setPdfVersion(QPagedPaintDevice::PdfVersion_1_6);
    }

    void add(const PreparedReport &report, const PreparedPage &page)
    {
        if (m_failed)
            return;
        if (!m_painter.isActive()) {
            m_writer.setPageLayout(layoutOf(page));
            m_failed = !m_painter.begin(&m_writer);
            if (m_failed)
                return;
        } else {
            m_writer.setPageLayout(layoutOf(page));
            m_writer.newPage();
        }
        paintPreparedPage(m_painter, report, page, m_writer.resolution() / 25.4);
    }

    bool finish(QString *error)
    {
        const bool painted = m_painter.isActive() && !m_failed;
        if (m_painter.isActive() && !m_painter.end())
            m_failed = true;
        if (!painted || m_failed) {
            if (error)
                *error = QStringLiteral("impossibile scrivere %1").arg(m_path);
            return false;
        }
        return true;
    }

private:
    QString m_path;
    QPdfWriter m_writer;
    QPainter m_painter;
    bool m_failed = false;
};

bool completePdf(const QString &path, QString *error)
{
    if (addInfoEntries(path, "\n/Author (Cronarca)\n/Subject (Cronarca Export)"))
        return true;
    if (error)
        *error = QStringLiteral("impossibile completare %1").arg(path);
    return false;
}

} // namespace

bool writeReportPdf(const PreparedReport &report, const QString &path, QString *error)
{
    if (report.pages.empty()) {
        if (error)
            *error = QStringLiteral("nessuna pagina");
        return false;
    }
    {
        PdfOutput pdf(path);
        for (const PreparedPage &page : report.pages)
            pdf.add(report, page);
        if (!pdf.finish(error))
            return false;
    }
    return completePdf(path, error);
}

bool writeReportPdf(ReportEngine &rep, const QString &path, QString *error)
{
    if (!rep.hasPendingReport())
        return writeReportPdf(rep.prepared(), path, error);
    PreparedReport &out = rep.prepared();
    int total = 0;
    if (rep.printsPageCount()) {
        rep.layOut(out, [](const PreparedReport &, const PreparedPage &) {}, false);
        total = out.pageCount();
    }
    {
        PdfOutput pdf(path);
        rep.layOut(out, [&](const PreparedReport &r, const PreparedPage &page) { pdf.add(r, page); }, false, total);
        if (!pdf.finish(error))
            return false;
    }
    return completePdf(path, error);
}

bool printReport(const PreparedReport &report, QPrinter &printer, int fromPage, int toPage)
{
    if (report.isEmpty())
        return false;
    const int first = std::max(1, fromPage), last = toPage <= 0 ? report.pageCount() : std::min(toPage, report.pageCount());
    printer.setFullPage(true);
    printer.setPageLayout(layoutOf(report.pages[size_t(first - 1)]));
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    for (int i = first; i <= last; ++i) {
        if (i > first) {
            printer.setPageLayout(layoutOf(report.pages[size_t(i - 1)]));
            printer.newPage();
        }
        const double k = printer.resolution() / 25.4;
        paintPreparedPage(painter, report, i - 1, k);
    }
    return painter.end();
}
