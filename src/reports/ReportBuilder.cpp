/*
 * Lays a report template out over its datasets, band by band, into pages of positioned items and,
 * when rows are kept, into the spreadsheet export. Control goes from run through printPage to
 * printSection, which reads rows, detects group changes and feeds the aggregates; printBand
 * evaluates a band, breaks the page when needed and emits its objects. Expressions call back into
 * the builder through field, variable, call and aggregate, whose answers depend on shared state:
 * the current or previous row, the section and the scope being printed. streamTo, when used, must
 * come before run.
 */
#include "reports/ReportBuilder.h"

#include "reports/ReportEngine.h"

#include <QFontMetricsF>
#include <cmath>

namespace {

constexpr double MmPerPoint = 25.4 / 72;
// Text is measured at 20 units a point, so that rounding of font metrics stays negligible.
constexpr double MeasureScale = 20;
// The narrowest column of a chart's line worth a point of its own.
constexpr double ChartColumnMm = 0.2;

// Points become pixels at the measuring scale, 6 points giving 120 pixels, so users of these
// metrics must divide the scale out again.
QFont measureFont(const TextStyle &s)
{
    QFont f(s.family);
    f.setPixelSize(int(std::lround(s.size * MeasureScale)));
    f.setBold(s.bold);
    f.setItalic(s.italic);
    setNoLigatures(f);
    return f;
}

bool sameDataset(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

std::shared_ptr<const TextStyle> chartStyle(Qt::Alignment align, double size = 6)
{
    auto s = std::make_shared<TextStyle>();
    s->size = size;
    s->align = align;
    s->wrap = false;
    s->padding = 0;
    s->color = QColor(0x33, 0x33, 0x33);
    return s;
}

} // namespace

// Aims at about five steps and rounds the step up to 1, 2, 2.5, 5 or 10 times a power of ten: a
// range of 37 gives 7.4 and so 10, 120 gives 24 and so 25. Zero or less gives 1, as it has no
// usable logarithm.
double niceStep(double range)
{
    if (range <= 0)
        return 1;
    const double raw = range / 5;
    const double mag = std::pow(10, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        if (raw <= m * mag)
            return m * mag;
    }
    return 10 * mag;
}

void ReportBuilder::Acc::add(const FieldValue &v)
{
    // Counted before the check for an empty value: COUNT gives rows, while an empty value leaves
    // sum, min and max alone.
    ++count;
    if (v.index() == 0)
        return;
    if (fieldValueIsNumber(v)) {
        sum += fieldValueNumber(v);
        // One number held as alternative 3 turns allInt off for good, and result then returns the
        // sum unrounded.
        allInt = allInt && v.index() != 3;
    }
    if (min.index() == 0 || compareFieldValues(v, min) < 0)
        min = v;
    if (max.index() == 0 || compareFieldValues(v, max) > 0)
        max = v;
}

FieldValue ReportBuilder::Acc::result(const QString &function) const
{
    if (function == u"COUNT")
        return count;
    if (function == u"MIN")
        return min;
    if (function == u"MAX")
        return max;
    if (function == u"AVG")
        return count == 0 ? FieldValue() : FieldValue(sum / double(count));
    // Every other function name ends here as a sum, returned as an integer while allInt holds.
    return allInt ? FieldValue(int64_t(std::llround(sum))) : FieldValue(sum);
}

ReportBuilder::ReportBuilder(const ReportEngine &engine, const ReportTemplate &tpl, PreparedReport &out)
    : m_engine(engine), m_tpl(tpl), m_out(out), m_aggs(tpl.aggregates.size()), m_export(out.book)
{
}

// Lays the text out in a box of the given width and practically endless height, then turns the
// result back into millimetres; one millimetre is 20 / 0.3528, about 56.7 units. The width never
// falls below one unit, however large the padding, and an empty text is measured as a blank to
// keep the height of a line.
double ReportBuilder::textHeight(const TextStyle &style, const QString &text, double widthMm)
{
    const QFontMetricsF fm(measureFont(style));
    const double unitsPerMm = MeasureScale / MmPerPoint;
    const double w = std::max(1.0, (widthMm - 2 * style.padding) * unitsPerMm);
    const int flags = int(style.align) | (style.wrap ? Qt::TextWordWrap : 0);
    const QRectF r = fm.boundingRect(QRectF(0, 0, w, 1e9), flags, text.isEmpty() ? QStringLiteral(" ") : text);
    return r.height() / unitsPerMm + 0.6;
}

double ReportBuilder::textWidth(const TextStyle &style, const QString &text)
{
    const QFontMetricsF fm(measureFont(style));
    return fm.horizontalAdvance(text) * MmPerPoint / MeasureScale;
}

void ReportBuilder::streamTo(PageSink sink, bool keepRows)
{
    // With a sink set, endPage passes each finished page on and drops it from the result; keepRows
    // decides whether bands also go to the export.
    m_sink = std::move(sink);
    m_keepRows = keepRows;
}

void ReportBuilder::run()
{
    for (const PageTemplate &p : m_tpl.pages) {
        if (p.visible)
            printPage(p);
    }
}

void ReportBuilder::printPage(const PageTemplate &page)
{
    m_page = &page;
    startPage(true);
    for (const Section &s : page.sections)
        printSection(s);
    if (page.summary)
        printBand(*page.summary, TotalScope);
    endPage();
    m_page = nullptr;
}

// The lowest position a band may reach: a page 297 high with a bottom margin of 10 and a visible
// footer of 8 leaves 279.
double ReportBuilder::usableBottom() const
{
    double bottom = m_page->size.height() - m_page->marginBottom;
    if (m_page->pageFooter && m_page->pageFooter->visible)
        bottom -= m_page->pageFooter->height;
    return bottom;
}

void ReportBuilder::startPage(bool first)
{
    m_out.pages.push_back(PreparedPage{m_page->size, {}});
    m_current = &m_out.pages.back();
    m_y = m_page->marginTop;
    // Set before the headers are printed: a repeated header too tall for the page then cannot ask
    // for another page and call startPage again without end.
    m_freshPage = true;
    // The report title comes first on its first page, above the page header.
    if (first && m_page->title)
        printBand(*m_page->title, TotalScope);
    if (m_page->pageHeader)
        printBand(*m_page->pageHeader, m_scope, !m_pageHeaderExported);
    m_pageHeaderExported = true;
    // printSection raises m_repeatHeader only while m_section is set, so the pointer can be
    // followed here.
    if (m_repeatHeader && m_section->header && m_section->header->repeat)
        printBand(*m_section->header, SectionScope, false);
    // Only headers on the page so far: a band that does not fit here fits nowhere.
    m_freshPage = !(first && m_page->title && m_page->title->visible);
}

void ReportBuilder::endPage()
{
    if (m_page->pageFooter && m_page->pageFooter->visible) {
        m_y = m_page->size.height() - m_page->marginBottom - m_page->pageFooter->height;
        const double saved = m_y;
        const std::vector<EvaluatedText> texts = evaluateTexts(*m_page->pageFooter);
        emitObjects(*m_page->pageFooter, texts, saved);
    }
    // Cleared before the page may be removed below, which would leave the pointer dangling.
    m_current = nullptr;
    if (m_sink) {
        m_sink(m_out, m_out.pages.back());
        m_out.pages.pop_back();
        ++m_out.pagesDropped;
    }
}

void ReportBuilder::printSection(const Section &s)
{
    if (!s.data->visible)
        return;
    ReportDataset *data = m_engine.dataset(s.dataset);
    if (data)
        data->first();
    const bool empty = !data || data->eof();
    if (empty && !s.printIfEmpty)
        return;
    m_section = &s;
    m_sectionData = data;
    if (m_keepRows && s.exported)
        m_export.beginSection(s);
    // The cache is keyed by field name alone, so indexes found in the previous section's dataset
    // must go.
    m_fieldCache.clear();
    m_line = 0;
    m_row.assign(size_t(data ? data->fieldCount() : 0), FieldValue());
    m_prevRow = m_row;
    // Groups and section start from nothing, while the total is carried over and so runs on
    // through the sections of the report.
    for (size_t a = 0; a < m_aggs.size(); ++a)
        m_aggs[a] = AggState{std::vector<Acc>(s.groupHeaders.size()), Acc(), m_aggs[a].total};

    const auto heightOf = [](const auto &b) {
        if constexpr (std::is_same_v<std::decay_t<decltype(b)>, Band>)
            return b.visible ? b.height : 0.0;
        else
            return b && b->visible ? b->height : 0.0;
    };
    if (!empty) {
        // The first row decides which data bands open the section.
        for (size_t f = 0; f < m_row.size(); ++f)
            m_row[f] = data->value(int(f));
    }
    // The opening block is header, group headers and first row. rowHeight evaluates the bands'
    // conditions, which is why the first row had to be loaded already.
    double opening = heightOf(s.header) + (empty ? 0 : rowHeight(s));
    for (const Band &g : s.groupHeaders)
        opening += empty ? 0 : heightOf(g);
    keepTogether(opening);
    if (s.header)
        printBand(*s.header, SectionScope);
    // Raised only after the header is out: a page break while printing it would otherwise put it
    // on the new page twice.
    m_repeatHeader = true;
    std::vector<int> groupColumns;
    // A group whose field the dataset lacks gets -1 and sees no change of its own; its header
    // comes with the first row and again when a group outside it changes.
    for (const Band &g : s.groupHeaders)
        groupColumns.push_back(data ? data->fieldIndex(g.groupField) : -1);
    const int levels = int(s.groupHeaders.size());
    // Closes groups from the innermost out to level from. By then m_row may already hold the next
    // group's first row, so fields are read from m_prevRow, the last row of the group that ends.
    const auto printFooters = [&](int from) {
        m_usePrev = true;
        for (int level = levels - 1; level >= from; --level) {
            if (s.groupFooters[size_t(level)])
                printBand(*s.groupFooters[size_t(level)], level);
        }
        m_usePrev = false;
    };

    bool firstRow = true;
    while (data && !data->eof()) {
        for (size_t f = 0; f < m_row.size(); ++f)
            m_row[f] = data->value(int(f));
        // changed is the outermost level whose value differs, and the levels inside it begin
        // again: with two levels, 0 restarts both, 1 the inner one and 2 means no change. The
        // first row opens every level.
        int changed = firstRow ? 0 : levels;
        for (int level = 0; !firstRow && level < levels; ++level) {
            const int c = groupColumns[size_t(level)];
            if (c >= 0 && compareFieldValues(m_row[size_t(c)], m_prevRow[size_t(c)]) != 0) {
                changed = level;
                break;
            }
        }
        // Footers are printed before the reset, because they show the sums about to be cleared.
        if (!firstRow && changed < levels) {
            printFooters(changed);
            for (AggState &a : m_aggs)
                for (int level = changed; level < levels; ++level)
                    a.groups[size_t(level)] = Acc();
        }
        // New group headers must fit together with the row below them; a row inside a running
        // group is left to printBand.
        double heading = rowHeight(s);
        for (int level = changed; level < levels; ++level)
            heading += heightOf(s.groupHeaders[size_t(level)]);
        if (changed < levels)
            keepTogether(heading);
        for (int level = changed; level < levels; ++level)
            printBand(s.groupHeaders[size_t(level)], level);
        ++m_line;
        // The row enters the aggregates after the group headers and before the data bands: a group
        // header still sees its own group empty, while a data band gets a running value that
        // includes its row.
        for (size_t a = 0; a < m_aggs.size(); ++a) {
            const AggregateDef &agg = m_tpl.aggregates[a];
            if (!sameDataset(agg.dataset, s.dataset))
                continue;
            const FieldValue v = agg.arg ? evaluate(*agg.arg, *this) : FieldValue(1);
            AggState &st = m_aggs[a];
            for (Acc &g : st.groups)
                g.add(v);
            st.section.add(v);
            st.total.add(v);
        }
        printBand(*s.data, SectionScope);
        for (const Band &b : s.moreData)
            printBand(b, SectionScope);
        // The row just printed becomes the previous one without a copy. What lands in m_row is
        // stale until the top of the loop refills it, so the footers after the loop read
        // m_prevRow.
        m_prevRow.swap(m_row);
        firstRow = false;
        data->next();
    }
    if (!firstRow)
        printFooters(0);
    // Lowered before the section footer, so that a footer pushed to a new page does not bring the
    // column header along.
    m_repeatHeader = false;
    if (s.footer) {
        m_usePrev = true;
        printBand(*s.footer, SectionScope);
        m_usePrev = false;
    }
    if (m_keepRows && s.exported)
        m_export.endSection();
    m_section = nullptr;
    m_sectionData = nullptr;
}

// Adds up template heights without stretching, so the real row can be taller; printBand measures
// again and may still break the page. The row must be loaded first, since conditions are evaluated
// on it.
double ReportBuilder::rowHeight(const Section &s)
{
    double h = printable(*s.data) ? s.data->height : 0;
    for (const Band &b : s.moreData)
        h += printable(b) ? b.height : 0;
    return h;
}

// On a fresh page nothing is moved, so a block taller than a page causes one break at most. The
// tolerance of 1e-6 keeps rounding from pushing out a block that fits exactly.
void ReportBuilder::keepTogether(double height)
{
    // Headers are not left alone at the foot of a page: they move on with their first row.
    if (!m_freshPage && m_y + height > usableBottom() + 1e-6) {
        endPage();
        startPage();
    }
}

// Returns one entry for each text object, in band order; emitObjects counts through them in the
// same order to pair them again.
std::vector<ReportBuilder::EvaluatedText> ReportBuilder::evaluateTexts(const Band &b)
{
    std::vector<EvaluatedText> out;
    for (const ReportObject &o : b.objects) {
        if (o.kind != ReportObject::Kind::Text)
            continue;
        EvaluatedText t{&o, QString(), ExportCell(), true};
        for (const TextSegment &seg : o.text) {
            if (!seg.expr) {
                t.text += seg.literal;
                continue;
            }
            t.literal = false;
            const FieldValue v = evaluate(*seg.expr, *this);
            t.text += formatFieldValue(v, o.format);
            // A lone expression keeps its typed value for the export; an object mixed from several
            // segments goes out as its joined text.
            if (o.text.size() == 1)
                t.cell = exportedValue(o, *seg.expr, v);
        }
        if (!t.cell.single)
            t.cell.value = t.text;
        out.push_back(std::move(t));
    }
    return out;
}

// Gives the export the value behind a formatted text. shownValue finds the inner expression: a
// duration of 90 minutes goes out as the number 90 marked as minutes, and a zero the print leaves
// blank stays blank. When there is nothing to unwrap, the value shown is used.
ExportCell ReportBuilder::exportedValue(const ReportObject &o, const Expr &e, const FieldValue &shown)
{
    ExportCell cell{shown, o.format, false, true};
    const ShownValue sv = shownValue(e);
    if (sv.value == &e) {
        if (shown.index() == 7) // pictures stay on the pages
            cell.value = FieldValue();
        return cell;
    }
    const FieldValue v = evaluate(*sv.value, *this);
    if (sv.minutes) {
        if (!fieldValueIsNumber(v) && v.index() != 0)
            return cell; // not minutes: keep the text shown
        const int64_t minutes = std::llround(fieldValueNumber(v));
        cell.value = sv.blankZero && minutes == 0 ? FieldValue() : FieldValue(minutes);
        cell.format.clear();
        cell.minutes = true;
    } else if (fieldValueIsNumber(v) || v.index() == 5) {
        cell.value = v;
        cell.format = fieldValueText(evaluate(*sv.format, *this));
    }
    return cell;
}

// A band 5 high with a stretching text at 1 that needs 9 grows to 10; it never shrinks below its
// template height.
double ReportBuilder::bandHeight(const Band &b, const std::vector<EvaluatedText> &texts) const
{
    double h = b.height;
    for (const EvaluatedText &t : texts) {
        const ReportObject &o = *t.object;
        if (o.stretch)
            h = std::max(h, o.rect.y() + std::max(o.rect.height(), textHeight(*o.style, t.text, o.rect.width())));
    }
    return h;
}

bool ReportBuilder::printable(const Band &b)
{
    return b.visible && (!b.printIf || fieldValueHolds(evaluate(*b.printIf, *this)));
}

void ReportBuilder::printBand(const Band &b, int scope, bool exported)
{
    if (!printable(b))
        return;
    // Saved because printing nests: a page break calls startPage, which prints headers through
    // this same method under scopes of their own.
    const int savedScope = m_scope;
    m_scope = scope;
    std::vector<EvaluatedText> texts = evaluateTexts(b);
    double h = bandHeight(b, texts);
    const bool pageBand = b.kind == BandKind::PageHeader || b.kind == BandKind::PageFooter;
    // A band taller than an empty page is printed there anyway (cut at the bottom) rather than
    // moved on forever.
    if (!pageBand && m_y + h > usableBottom() + 1e-6 && !m_freshPage) {
        endPage();
        startPage();
        texts = evaluateTexts(b); // page numbers and the like belong to the new page
        h = bandHeight(b, texts);
    }
    emitObjects(b, texts, m_y);
    m_y += h;
    // Page headers leave the page fresh; otherwise a first band too tall for the page would be
    // moved on again.
    if (!pageBand)
        m_freshPage = false;
    // exported is false for a section header repeated on a new page, so the export gets it once.
    // Bands printed outside a section, such as title and summary, have no section flag to obey.
    if (exported && m_keepRows && (!m_section || m_section->exported))
        exportBand(b, texts);
    m_scope = savedScope;
}

void ReportBuilder::addText(const QRectF &r, const QString &text, const std::shared_ptr<const TextStyle> &style)
{
    PageItem item;
    item.kind = PageItem::Kind::Text;
    item.rect = r;
    item.text = text;
    item.style = style;
    m_current->items.push_back(std::move(item));
}

void ReportBuilder::emitObjects(const Band &b, const std::vector<EvaluatedText> &texts, double top)
{
    const double left = m_page->marginLeft;
    size_t t = 0;
    for (const ReportObject &o : b.objects) {
        QRectF r = o.rect.translated(left, top);
        switch (o.kind) {
        case ReportObject::Kind::Text: {
            const EvaluatedText &et = texts[t++];
            if (o.stretch)
                r.setHeight(std::max(r.height(), textHeight(*o.style, et.text, r.width())));
            addText(r, et.text, o.style);
            break;
        }
        case ReportObject::Kind::Line:
        case ReportObject::Kind::Rect: {
            PageItem item;
            item.kind = o.kind == ReportObject::Kind::Line ? PageItem::Kind::Line : PageItem::Kind::Rect;
            item.rect = r;
            item.color = o.color;
            item.lineWidth = o.lineWidth;
            item.fill = o.fill;
            m_current->items.push_back(std::move(item));
            break;
        }
        case ReportObject::Kind::Picture: emitPicture(o, r); break;
        case ReportObject::Kind::Chart: emitChart(o, r); break;
        }
    }
}

QImage ReportBuilder::decodedPicture(const QByteArray &bytes)
{
    // The few pictures that come back row after row, and report after report (an activity's
    // picture, a background shared by every row), are decoded once: one image, written once in
    // a PDF however many rows and subjects show it. Large or many different pictures pass.
    static QHash<QByteArray, QImage> cache;
    constexpr qsizetype MaxCachedBytes = 256 * 1024;
    constexpr qsizetype MaxCached = 64;
    if (bytes.size() > MaxCachedBytes)
        return QImage::fromData(bytes);
    const auto it = cache.constFind(bytes);
    if (it != cache.constEnd())
        return *it;
    // The cache is emptied whole when full; images already handed out stay valid, because QImage
    // shares its pixels by reference count.
    if (cache.size() >= MaxCached)
        cache.clear();
    return *cache.insert(bytes, QImage::fromData(bytes));
}

void ReportBuilder::emitPicture(const ReportObject &o, const QRectF &r)
{
    PageItem item;
    item.kind = PageItem::Kind::Image;
    item.image = o.image;
    // A named field replaces the template's own image even when it is empty, so a row without a
    // picture shows none.
    if (!o.field.isEmpty()) {
        item.image = QImage();
        const FieldValue v = field(o.dataset, o.field);
        const QByteArray bytes = v.index() == 7 ? std::get<QByteArray>(v) : QByteArray();
        if (isDrawing(bytes)) {
            auto drawing = std::make_shared<QPicture>();
            drawing->setData(bytes.constData(), uint(bytes.size()));
            item.kind = PageItem::Kind::Drawing;
            item.drawing = std::move(drawing);
        } else if (!bytes.isEmpty()) {
            item.image = decodedPicture(bytes);
        }
    }
    const QSizeF natural = item.drawing ? QSizeF(item.drawing->boundingRect().size()) : QSizeF(item.image.size());
    if (natural.isEmpty() || r.isEmpty())
        return;
    // Kept in proportion and centred in its frame.
    QSizeF s = natural.scaled(r.size(), Qt::KeepAspectRatio);
    // A picture of 200 x 100 in a frame of 20 x 20 becomes 20 x 10, with 5 left free above and
    // below.
    item.rect = QRectF(r.center().x() - s.width() / 2, r.center().y() - s.height() / 2, s.width(), s.height());
    m_current->items.push_back(std::move(item));
}

void ReportBuilder::emitChart(const ReportObject &o, const QRectF &frame)
{
    const ChartDef &c = o.chart;
    ReportDataset *data = m_engine.dataset(c.dataset);
    if (!data)
        return;
    const int vf = data->fieldIndex(c.valueField), lf = c.labelField.isEmpty() ? -1 : data->fieldIndex(c.labelField);
    if (vf < 0)
        return;
    std::vector<double> values;
    std::vector<std::pair<size_t, QString>> labels; // only the positions that have one
    for (data->first(); !data->eof(); data->next()) {
        values.push_back(fieldValueNumber(data->value(vf)));
        if (lf >= 0) {
            QString label = fieldValueText(data->value(lf));
            if (!label.isEmpty())
                labels.emplace_back(values.size() - 1, std::move(label));
        }
    }
    data->first();

    QRectF r = frame;
    if (!c.title.isEmpty()) {
        addText(QRectF(r.left(), r.top(), r.width(), 4), c.title, chartStyle(Qt::AlignHCenter | Qt::AlignVCenter, 8));
        r.setTop(r.top() + 4);
    }
    const QRectF plot(r.left() + 10, r.top() + 1, r.width() - 11, r.height() - 6);
    double top = 0;
    for (double v : values)
        top = std::max(top, v);
    const double step = niceStep(top);
    // A highest value of 37 has step 10 and a top of 40. Without any positive value both are 1, so
    // yAt never divides by zero.
    top = std::max(step, std::ceil(top / step) * step);
    const auto yAt = [&](double v) { return plot.bottom() - plot.height() * v / top; };

    const auto line = [&](QPointF a, QPointF b, QColor color, double width) {
        PageItem item;
        item.kind = PageItem::Kind::Line;
        item.rect = QRectF(a, b);
        item.color = color;
        item.lineWidth = width;
        m_current->items.push_back(std::move(item));
    };
    const auto yLabels = chartStyle(Qt::AlignRight | Qt::AlignVCenter);
    // Half a step of tolerance keeps the top line when the repeated additions end slightly above
    // top.
    for (double v = 0; v <= top + step / 2; v += step) {
        const double y = yAt(v);
        line({plot.left(), y}, {plot.right(), y}, QColor(0xd0, 0xd0, 0xd0), 0.1);
        addText(QRectF(r.left(), y - 1.5, 9, 3), formatFieldValue(v, step < 1 ? QStringLiteral("0.0") : QStringLiteral("0")), yLabels);
    }
    line(plot.bottomLeft(), plot.bottomRight(), Qt::black, 0.2);
    line(plot.bottomLeft(), plot.topLeft(), Qt::black, 0.2);

    const size_t n = values.size();
    if (n == 0)
        return;
    const double slot = plot.width() / double(n);
    // Each value sits in the middle of its slot: 24 values over 120 mm get slots of 5, the first
    // point at 2.5.
    const auto xAt = [&](size_t i) { return plot.left() + slot * (double(i) + 0.5); };
    if (c.type == ChartDef::Type::Bar) {
        for (size_t i = 0; i < n; ++i) {
            PageItem bar;
            bar.kind = PageItem::Kind::Rect;
            bar.rect = QRectF(xAt(i) - slot * 0.35, yAt(values[i]), slot * 0.7, plot.bottom() - yAt(values[i]));
            bar.color = c.color;
            bar.fill = c.color;
            bar.lineWidth = 0;
            m_current->items.push_back(std::move(bar));
        }
    } else {
        PageItem poly;
        poly.kind = PageItem::Kind::Polyline;
        poly.color = c.color;
        poly.lineWidth = 0.3;
        // More points than the plot can show (a day of seconds) go through each column's lowest
        // and highest value, in their order: the same line, drawn and stored far more cheaply.
        const size_t columns = size_t(std::max(1.0, plot.width() / ChartColumnMm));
        if (n <= 2 * columns) {
            for (size_t i = 0; i < n; ++i)
                poly.points << QPointF(xAt(i), yAt(values[i]));
        } else {
            poly.points.reserve(qsizetype(2 * columns));
            for (size_t col = 0, from = 0; col < columns; ++col) {
                // Multiplying before the division makes the last column end exactly at n. As n is
                // more than twice columns here, each column holds at least two values: 86400
                // values over 800 columns give 108 each.
                const size_t to = (col + 1) * n / columns;
                size_t lo = from, hi = from;
                for (size_t i = from; i < to; ++i) {
                    lo = values[i] < values[lo] ? i : lo;
                    hi = values[i] > values[hi] ? i : hi;
                }
                for (size_t i : {std::min(lo, hi), std::max(lo, hi)})
                    poly.points << QPointF(xAt(i), yAt(values[i]));
                from = to;
            }
        }
        poly.rect = poly.points.boundingRect();
        m_current->items.push_back(std::move(poly));
    }
    const auto xLabels = chartStyle(Qt::AlignHCenter | Qt::AlignTop);
    // A label that would run into the one before is left out (the days of a long period).
    double freeFrom = -1e9;
    for (const auto &[i, label] : labels) {
        // A label 5 wide at 20 covers 17 to 23 with its margins: one of the same width at 25 would
        // begin at 22 and is skipped, one at 27 is drawn. Only drawn labels move freeFrom.
        const double half = textWidth(*xLabels, label) / 2 + 0.5;
        if (xAt(i) - half < freeFrom)
            continue;
        freeFrom = xAt(i) + half;
        line({xAt(i), plot.bottom()}, {xAt(i), plot.bottom() + 1}, Qt::black, 0.2);
        addText(QRectF(xAt(i) - 6, plot.bottom() + 1, 12, 3.5), label, xLabels);
    }
}

void ReportBuilder::exportBand(const Band &b, const std::vector<EvaluatedText> &texts)
{
    switch (b.kind) {
    case BandKind::Title: m_export.titleBand(texts); break;
    case BandKind::Summary: m_export.summaryBand(texts); break;
    case BandKind::Header: m_export.sectionHeader(texts); break;
    case BandKind::GroupHeader:
        // The level is worked out from the band's address, so b must be the element of
        // groupHeaders itself, not a copy.
        if (m_section && !m_section->groupHeaders.empty())
            m_export.groupHeader(int(&b - m_section->groupHeaders.data()), texts);
        break;
    // The flag is true for the bands of moreData, which are told from the main data band by
    // address.
    case BandKind::Data: m_export.record(texts, m_section && m_section->data && &b != &*m_section->data); break;
    case BandKind::Footer: m_export.sectionFooter(texts); break;
    case BandKind::PageHeader:
    case BandKind::PageFooter:
    case BandKind::GroupFooter: break; // page furniture, and subtotals a spreadsheet sums itself
    }
}

FieldValue ReportBuilder::field(const QString &dataset, const QString &name)
{
    // Fields of the running section come from the buffered rows, so a footer can still read the
    // last row after the dataset has moved on. An unknown name is cached as -1 and reads as empty.
    if (m_section && sameDataset(dataset, m_section->dataset)) {
        const QString key = name.toUpper();
        auto it = m_fieldCache.constFind(key);
        if (it == m_fieldCache.constEnd())
            it = m_fieldCache.insert(key, m_sectionData ? m_sectionData->fieldIndex(name) : -1);
        const std::vector<FieldValue> &row = m_usePrev ? m_prevRow : m_row;
        return *it >= 0 && size_t(*it) < row.size() ? row[size_t(*it)] : FieldValue();
    }
    ReportDataset *data = m_engine.dataset(dataset);
    if (!data)
        return {};
    const int f = data->fieldIndex(name);
    return f >= 0 ? data->value(f) : FieldValue();
}

FieldValue ReportBuilder::variable(const QString &name)
{
    // These three names win over engine variables of the same name. The total is not known while
    // pages are still being laid out, so PAGES gives a token in its place.
    if (name == u"PAGE")
        return m_out.pageCount();
    if (name == u"PAGES")
        return PreparedReport::totalPagesToken();
    if (name == u"LINE")
        return m_line;
    return m_engine.variableValue(name);
}

FieldValue ReportBuilder::call(const QString &name, const std::vector<FieldValue> &args)
{
    return m_engine.callFunction(name, args);
}

FieldValue ReportBuilder::aggregate(int index)
{
    const AggregateDef &agg = m_tpl.aggregates[size_t(index)];
    const AggState &st = m_aggs[size_t(index)];
    // Outside the section that feeds it, an aggregate gives its total so far. Inside, the scope of
    // the band decides: a group level picks that group's values, TotalScope the total and any
    // other scope the section's.
    if (!m_section || !sameDataset(agg.dataset, m_section->dataset) || m_scope == TotalScope)
        return st.total.result(agg.function);
    if (m_scope >= 0 && size_t(m_scope) < st.groups.size())
        return st.groups[size_t(m_scope)].result(agg.function);
    return st.section.result(agg.function);
}
