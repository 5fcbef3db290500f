/*
 * Rebuilds a printed report as a workbook: a title, a summary of label and value pairs, and one
 * table per section, working from the position of each text on the page. Title and summary bands
 * go through addPairs. A section runs from beginSection, which lays out the columns, through
 * header, group, record and footer calls, to endSection, which types the columns and stores the
 * table; band calls outside a section are ignored. The title band should come before the first
 * endSection, since an untitled table takes the book's title. The free functions recognise
 * durations, dates and numbers in shown texts.
 */
#include "reports/ReportExport.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

// Share of the wider of two spans that they have in common: 1 for a caption right above its
// column, small for a title across the page.
double overlap(const QRectF &a, const QRectF &b)
{
    // Only the horizontal extent counts. Spans 0 to 40 and 10 to 50 share 30 of 40, so 0.75; spans
    // 0 to 20 and 0 to 100 give 0.2. Spans that merely touch, or have no width, give 0, which also
    // avoids a division by zero.
    const double common = std::min(a.right(), b.right()) - std::max(a.left(), b.left());
    const double wider = std::max(a.width(), b.width());
    return common <= 0 || wider <= 0 ? 0 : common / wider;
}

bool overlaps(const QRectF &a, const QRectF &b) { return overlap(a, b) >= 0.5; }

// Blank means no value, a text of spaces or a zero date. A numeric 0 is not blank and keeps its
// place in rows and totals.
bool isBlank(const ExportCell &c)
{
    return c.value.index() == 0 || (c.value.index() == 4 && std::get<QString>(c.value).trimmed().isEmpty()) ||
           (c.value.index() == 5 && std::get<TDateTime>(c.value).isZero());
}

bool isSingleExpression(const ReportObject &o) { return o.text.size() == 1 && o.text.front().expr; }

// The name a column takes when its header has no caption for it: the field or variable shown.
QString fallbackCaption(const ReportObject &o)
{
    if (!isSingleExpression(o))
        return QString();
    // The HM, HMRR or FORMAT wrapper is taken off first, so a formatted field still yields its own
    // name.
    const Expr *e = shownValue(*o.text.front().expr).value;
    return e->kind == Expr::Kind::Field || e->kind == Expr::Kind::Variable ? e->name : QString();
}

// A text standing for a value ("07:56", "04/03/2024") as that value.
ExportCell typedText(const ExportCell &c)
{
    // Texts mixed from several parts stay as they are, even if the result happens to look like a
    // time.
    if (!c.single || c.value.index() != 4)
        return c;
    const QString s = std::get<QString>(c.value).trimmed();
    // "07:56" becomes 476 with the minutes flag set.
    if (const auto m = durationText(s))
        return ExportCell{*m, QString(), true, true};
    // A bare date has 10 characters; anything longer that dateText accepts carries a time, so the
    // format shows it.
    if (const auto d = dateText(s))
        return ExportCell{*d, s.size() > 10 ? QStringLiteral("dd/mm/yyyy hh:nn") : QStringLiteral("dd/mm/yyyy"), false, true};
    return c;
}

bool hasDatePart(const QString &format) { return format.contains(u'd', Qt::CaseInsensitive) || format.contains(u'y', Qt::CaseInsensitive); }

} // namespace

// Takes off one formatting call so that the export works on the value beneath it. The result
// points into e's tree, so e must outlive it; aggregate calls and other expressions come back
// whole.
ShownValue shownValue(const Expr &e)
{
    if (e.kind == Expr::Kind::Call && e.aggregate < 0) {
        if ((e.name == u"HM" || e.name == u"HMRR") && e.args.size() == 1)
            return {e.args[0].get(), nullptr, true, e.name == u"HMRR"};
        if (e.name == u"FORMAT" && e.args.size() == 2)
            return {e.args[0].get(), e.args[1].get(), false, false};
    }
    return {&e};
}

// Hours may pass 24, as totals do: "123:30" gives 7410. Minutes stop at 59, and five digits of
// hours keep the result well within an int.
std::optional<int> durationText(const QString &s)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{1,5}):([0-5]\\d)$"));
    const auto m = re.match(s);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toInt() * 60 + m.captured(2).toInt();
}

std::optional<TDateTime> dateText(const QString &s)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{2}/\\d{2}/\\d{4})(?: ([01]\\d|2[0-3]):([0-5]\\d))?$"));
    const auto m = re.match(s);
    if (!m.hasMatch())
        return std::nullopt;
    // The pattern checks digits and separators, not the calendar, so a parse that fails still
    // means no date.
    const auto day = TDateTime::parseItalianDate(m.captured(1));
    if (!day)
        return std::nullopt;
    // Without a time the two captures are empty and convert to 0, which gives midnight.
    return day->addSecs(m.captured(2).toInt() * 3600 + m.captured(3).toInt() * 60);
}

// Accepts a comma as decimal mark and no thousands separators. Leading zeros are refused, so a
// code such as "007" stays a text; 15 integer digits fit an int64_t.
std::optional<FieldValue> numberText(const QString &s)
{
    static const QRegularExpression re(QStringLiteral("^-?(?:0|[1-9]\\d{0,14})(,\\d{1,6})?$"));
    const auto m = re.match(s);
    if (!m.hasMatch())
        return std::nullopt;
    // No decimals gives an integer: "16" becomes 16, "16,39" becomes the double 16.39.
    if (m.capturedLength(1) == 0)
        return FieldValue(int64_t(s.toLongLong()));
    return FieldValue(QString(s).replace(u',', u'.').toDouble());
}

void ExportCollector::titleBand(const std::vector<BandText> &texts)
{
    // The first band with a visible text sets the title, and later bands leave it alone. Among
    // equal font sizes the first text wins, as the comparison is strict.
    if (m_book.title.isEmpty()) {
        const BandText *largest = nullptr;
        for (const BandText &t : texts) {
            if (!t.text.trimmed().isEmpty() && (!largest || t.object->style->size > largest->object->style->size))
                largest = &t;
        }
        if (largest)
            m_book.title = largest->text.trimmed();
    }
    addPairs(texts);
}

void ExportCollector::summaryBand(const std::vector<BandText> &texts) { addPairs(texts); }

// Pairs the texts of a free-form band in steps: group into lines, mark labels, attach each value
// to the label on its left, order the pairs by blocks, then append them to the summary. Items and
// pairs hold pointers into texts and lines, so neither may be resized once pairing starts.
void ExportCollector::addPairs(const std::vector<BandText> &texts)
{
    struct Item {
        const BandText *t;
        int line;
        bool label;
    };
    std::vector<const BandText *> shown;
    for (const BandText &t : texts)
        if (!t.text.trimmed().isEmpty())
            shown.push_back(&t);
    std::stable_sort(shown.begin(), shown.end(), [](const BandText *a, const BandText *b) {
        return a->object->rect.y() < b->object->rect.y();
    });
    // Lines: texts whose tops are within a millimetre, each line left to right.
    std::vector<std::vector<Item>> lines;
    double lineTop = 0;
    for (const BandText *t : shown) {
        // Measured from the first text of the line, not the previous one, so small offsets cannot
        // add up: tops 10, 10.6 and 11.2 give two lines, the third text starting the second.
        if (lines.empty() || t->object->rect.y() - lineTop >= 1) {
            lines.emplace_back();
            lineTop = t->object->rect.y();
        }
        lines.back().push_back({t, int(lines.size()) - 1, false});
    }
    for (auto &line : lines) {
        std::stable_sort(line.begin(), line.end(), [](const Item &a, const Item &b) { return a.t->object->rect.x() < b.t->object->rect.x(); });
        // The leftmost text is a label even when it is an expression; further right only literals
        // are. Must follow the sort by x.
        for (size_t i = 0; i < line.size(); ++i)
            line[i].label = i == 0 || line[i].t->literal;
    }

    struct Pair {
        const Item *label, *value;
    };
    std::vector<Pair> pairs;
    std::vector<const BandText *> labels;
    for (const auto &line : lines) {
        // Reset for each line. A label may name several values, and one followed directly by
        // another label names none, which leaves it free to serve as a caption.
        const Item *label = nullptr;
        for (const Item &item : line) {
            if (item.label) {
                label = &item;
            } else if (label) {
                pairs.push_back({label, &item});
                labels.push_back(label->t);
            }
        }
    }
    // A value under a caption (a literal above it that labels nothing) is named by both.
    const auto captionOf = [&](const Item &value) -> QString {
        // Searches upwards from the line above, so the nearest fitting caption wins. It needs the
        // finished labels list, or a label with its own value could be taken for a caption.
        for (int l = value.line - 1; l >= 0; --l) {
            for (const Item &above : lines[size_t(l)]) {
                if (above.t->literal && std::find(labels.begin(), labels.end(), above.t) == labels.end() &&
                    overlaps(above.t->object->rect, value.t->object->rect))
                    return above.t->text.trimmed();
            }
        }
        return QString();
    };

    // Read by blocks: the lines under one label column together, blocks from the top.
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair &a, const Pair &b) {
        const double ax = a.label->t->object->rect.x(), bx = b.label->t->object->rect.x();
        if (std::abs(ax - bx) >= 1)
            return ax < bx;
        return a.label->line < b.label->line;
    });
    std::vector<std::vector<Pair>> blocks;
    for (const Pair &p : pairs) {
        const Pair *last = blocks.empty() ? nullptr : &blocks.back().back();
        // Labels belong together when their left edges differ by less than 1 and the next top is
        // at most 8 below the last: tops 10, 16 and 30 make two blocks. Several values of one
        // label share a block.
        const bool sameColumn = last && std::abs(last->label->t->object->rect.x() - p.label->t->object->rect.x()) < 1 &&
                                p.label->t->object->rect.y() - last->label->t->object->rect.y() <= 8;
        if (!sameColumn)
            blocks.emplace_back();
        blocks.back().push_back(p);
    }
    // Blocks at the same height keep their left to right order from the sort above; the small
    // margin absorbs rounding.
    std::stable_sort(blocks.begin(), blocks.end(), [](const auto &a, const auto &b) {
        return a.front().label->t->object->rect.y() < b.front().label->t->object->rect.y() - 1e-6;
    });
    for (const auto &block : blocks) {
        for (const Pair &p : block) {
            QString label = p.label->t->text.trimmed();
            const QString caption = captionOf(*p.value);
            if (!caption.isEmpty())
                label += u' ' + caption;
            // Each summary value is typed by itself, whereas a table's cells are converted by
            // whole columns in finishColumn.
            m_book.summary.push_back({label, typedText(p.value->t->cell)});
        }
    }
}

// Lays out the columns: group values first, in header order, then the data band's texts from left
// to right. The size of m_groupValues marks the border between the two, and the later calls rely
// on it.
void ExportCollector::beginSection(const Section &s)
{
    m_inSection = true;
    m_table = ExportTable();
    m_table.name = s.name;
    // A provisional title, replaced by sectionHeader or, failing that, by the book's title in
    // endSection.
    m_table.title = s.name;
    m_columns.clear();
    m_pictures.clear();
    m_titled = false;
    const auto addColumns = [&](const Band &band, int level, bool singleOnly) {
        // Counts the texts left out as well, because the number is used later as an index into the
        // band's texts.
        int text = 0;
        for (const ReportObject &o : band.objects) {
            if (o.kind != ReportObject::Kind::Text)
                continue;
            if (!singleOnly || isSingleExpression(o))
                m_columns.push_back({level, text, o.rect, fallbackCaption(o)});
            ++text;
        }
    };
    // From group headers only texts made of a single expression become columns; literals and mixed
    // texts do not.
    for (size_t level = 0; level < s.groupHeaders.size(); ++level)
        addColumns(s.groupHeaders[level], int(level), true);
    const qsizetype groups = qsizetype(m_columns.size());
    if (s.data) {
        addColumns(*s.data, -1, false);
        for (const ReportObject &o : s.data->objects)
            if (o.kind == ReportObject::Kind::Picture)
                m_pictures.push_back(o.rect);
    }
    // Starts after the group columns. Each column carries its text index along, so sorting does
    // not break the link to the band's texts.
    std::stable_sort(m_columns.begin() + groups, m_columns.end(), [](const Column &a, const Column &b) { return a.rect.x() < b.rect.x(); });
    for (const Column &c : m_columns)
        m_table.columns << c.caption;
    m_groupValues.assign(size_t(groups), ExportCell());
}

// Shares out the header's texts in order: captions of data columns, captions over pictures,
// captions of group columns, and what is left for the title. Each step marks what it takes, so
// changing the order changes the title.
void ExportCollector::sectionHeader(const std::vector<BandText> &texts)
{
    if (!m_inSection)
        return;
    std::vector<bool> used(texts.size());
    const auto blank = [&](size_t i) { return texts[i].text.trimmed().isEmpty(); };
    for (size_t c = 0; c < m_columns.size(); ++c) {
        if (m_columns[c].level >= 0)
            continue;
        int best = -1;
        for (size_t i = 0; i < texts.size(); ++i) {
            // Among the texts over a column the lowest wins, being the closest to the data. One
            // caption may name several columns, as used is not consulted here.
            if (!blank(i) && overlaps(texts[i].object->rect, m_columns[c].rect) &&
                (best < 0 || texts[i].object->rect.y() > texts[size_t(best)].object->rect.y()))
                best = int(i);
        }
        if (best >= 0) {
            // A caption broken over lines on the page is one line in the sheet.
            m_table.columns[qsizetype(c)] = texts[size_t(best)].text.simplified();
            used[size_t(best)] = true;
        }
    }
    // Pictures get no column, so their captions are set aside here; otherwise one could end up as
    // the table's title.
    for (size_t i = 0; i < texts.size(); ++i)
        for (const QRectF &p : m_pictures)
            used[i] = used[i] || overlaps(texts[i].object->rect, p);
    // A group's column: the caption left over where the group's value starts.
    for (size_t c = 0; c < m_columns.size(); ++c) {
        if (m_columns[c].level < 0)
            continue;
        for (size_t i = 0; i < texts.size(); ++i) {
            if (!used[i] && !blank(i) && std::abs(texts[i].object->rect.x() - m_columns[c].rect.x()) < 1) {
                m_table.columns[qsizetype(c)] = texts[i].text.trimmed();
                used[i] = true;
                break;
            }
        }
    }
    int title = -1;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (used[i] || blank(i))
            continue;
        const QRectF &r = texts[i].object->rect, *best = title < 0 ? nullptr : &texts[size_t(title)].object->rect;
        // The topmost text wins; tops within 0.5 count as the same height, and there the leftmost
        // wins.
        if (!best || r.y() < best->y() - 0.5 || (std::abs(r.y() - best->y()) < 0.5 && r.x() < best->x()))
            title = int(i);
    }
    if (title >= 0) {
        m_table.title = texts[size_t(title)].text.trimmed();
        m_titled = true;
    }
}

// Stores the values of one level; they are repeated in each following record until a header of the
// same level replaces them.
void ExportCollector::groupHeader(int level, const std::vector<BandText> &texts)
{
    if (!m_inSection)
        return;
    for (size_t c = 0; c < m_columns.size(); ++c) {
        if (m_columns[c].level == level && size_t(m_columns[c].text) < texts.size())
            m_groupValues[c] = texts[size_t(m_columns[c].text)].cell;
    }
}

// Adds one row as long as m_columns, which finishColumn needs to index it. With byPosition the
// texts are placed by their left edge, otherwise by their index in the band.
void ExportCollector::record(const std::vector<BandText> &texts, bool byPosition)
{
    if (!m_inSection)
        return;
    std::vector<ExportCell> row = m_groupValues;
    if (byPosition) {
        row.resize(m_columns.size());
        for (const BandText &t : texts) {
            if (t.text.trimmed().isEmpty())
                continue;
            // A text goes to the first free column whose span holds its left edge, so an earlier
            // value is not overwritten; a text that fits nowhere is left out of the row.
            for (size_t c = m_groupValues.size(); c < m_columns.size(); ++c) {
                if (isBlank(row[c]) && t.object->rect.x() < m_columns[c].rect.right() &&
                    t.object->rect.x() >= m_columns[c].rect.x() - 0.01) {
                    row[c] = t.cell;
                    break;
                }
            }
        }
        m_table.rows.push_back(std::move(row));
        return;
    }
    for (size_t c = m_groupValues.size(); c < m_columns.size(); ++c) {
        const size_t t = size_t(m_columns[c].text);
        // A missing text still gets an empty cell, so later columns do not shift.
        row.push_back(t < texts.size() ? texts[t].cell : ExportCell());
    }
    m_table.rows.push_back(std::move(row));
}

// Builds the total row: texts under a data column go there, and the others are joined into the
// first blank cell from the left, group columns included. A later footer with content replaces the
// row of an earlier one.
void ExportCollector::sectionFooter(const std::vector<BandText> &texts)
{
    if (!m_inSection)
        return;
    std::vector<ExportCell> total(m_columns.size());
    QStringList labels;
    for (const BandText &t : texts) {
        if (t.text.trimmed().isEmpty())
            continue;
        size_t column = m_columns.size();
        for (size_t c = m_groupValues.size(); c < m_columns.size(); ++c) {
            if (overlaps(t.object->rect, m_columns[c].rect) && isBlank(total[c])) {
                column = c;
                break;
            }
        }
        if (column < m_columns.size())
            total[column] = t.cell;
        else
            labels << t.text.trimmed();
    }
    if (!labels.isEmpty()) {
        const auto free = std::find_if(total.begin(), total.end(), isBlank);
        if (free != total.end())
            *free = ExportCell::text(labels.join(u' '));
    }
    // An empty footer leaves the table's total as it was; finishColumn takes an empty one as no
    // total.
    if (std::any_of(total.begin(), total.end(), [](const ExportCell &c) { return !isBlank(c); }))
        m_table.total = std::move(total);
}

// Gives a column one type, if all its non-blank cells agree: "16,39" and "7" become 16.39 and 7,
// but one "n/d" among them leaves the texts untouched. The total has no say in this and is
// converted only when it fits the chosen type itself.
void ExportCollector::finishColumn(int column)
{
    const size_t c = size_t(column);
    // Pointers into the rows, valid as long as no row is added or resized here.
    std::vector<ExportCell *> cells;
    for (auto &row : m_table.rows)
        if (!isBlank(row[c]))
            cells.push_back(&row[c]);
    if (cells.empty())
        return;
    ExportCell *total = m_table.total.empty() || isBlank(m_table.total[c]) ? nullptr : &m_table.total[c];
    const auto isText = [](const ExportCell *x) { return x->single && x->value.index() == 4; };
    const auto all = [&](auto pred) { return std::all_of(cells.begin(), cells.end(), pred); };
    const auto convert = [&](auto test) {
        for (ExportCell *x : cells)
            if (isText(x))
                *x = typedText(*x);
        if (total && isText(total) && test(std::get<QString>(total->value).trimmed()))
            *total = typedText(*total);
    };
    // A column of durations or dates written as texts ("07:56", "04/03/2024") holds those values.
    if (all([&](const ExportCell *x) { return x->minutes || (isText(x) && durationText(std::get<QString>(x->value).trimmed())); }))
        convert([](const QString &s) { return durationText(s).has_value(); });
    else if (all([&](const ExportCell *x) {
                 return (x->value.index() == 5 && !x->minutes) || (isText(x) && dateText(std::get<QString>(x->value).trimmed()));
             }))
        convert([](const QString &s) { return dateText(s).has_value(); });
    // And a column of numbers written as texts ("16,39") holds numbers.
    else if (all([&](const ExportCell *x) {
                 return (fieldValueIsNumber(x->value) && !x->minutes) || (isText(x) && numberText(std::get<QString>(x->value).trimmed()));
             })) {
        // Replaces the value and keeps the cell's other settings, unlike typedText, which builds a
        // new cell.
        for (ExportCell *x : cells)
            if (isText(x))
                x->value = *numberText(std::get<QString>(x->value).trimmed());
        if (total && isText(total))
            if (const auto n = numberText(std::get<QString>(total->value).trimmed()))
                total->value = *n;
    }

    // One date format for the whole column: the template's when it shows the day, else the day
    // with the time when any value has one (a time-only format would hide the day).
    QString format;
    bool withTime = false, anyDate = false;
    for (const ExportCell *x : cells) {
        if (x->value.index() != 5)
            continue;
        anyDate = true;
        // A time counts when it is not midnight or when the cell's own format shows hours.
        withTime = withTime || std::get<TDateTime>(x->value).secondOfDay() != 0 || x->format.contains(QStringLiteral("hh"));
        // The first format with a day or year wins. If all cells have just "hh:nn", none does, and
        // the column gets "dd/mm/yyyy hh:nn".
        if (format.isEmpty() && hasDatePart(x->format))
            format = x->format;
    }
    if (!anyDate)
        return;
    if (format.isEmpty())
        format = withTime ? QStringLiteral("dd/mm/yyyy hh:nn") : QStringLiteral("dd/mm/yyyy");
    for (ExportCell *x : cells)
        if (x->value.index() == 5)
            x->format = format;
    if (total && total->value.index() == 5)
        total->format = format;
}

// Columns are finished before the table is moved into the book; clearing m_inSection then makes
// further band calls do nothing until the next beginSection.
void ExportCollector::endSection()
{
    if (!m_inSection)
        return;
    for (int c = 0; c < int(m_columns.size()); ++c)
        finishColumn(c);
    if (!m_titled && !m_book.title.isEmpty())
        m_table.title = m_book.title;
    m_book.tables.push_back(std::move(m_table));
    m_table = ExportTable();
    m_columns.clear();
    m_groupValues.clear();
    m_inSection = false;
}
