#include "reports/XlsxBook.h"

#include "core/FileAccess.h"
#include "core/Interrupt.h"
#include "reports/Expression.h"

#include <QHash>
#include <QSet>
#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>

namespace {

enum class Role { Cell, Title, Header, Total };

bool blank(const ExportCell &c)
{
    return c.value.index() == 0 || c.value.index() == 7 || (c.value.index() == 4 && std::get<QString>(c.value).trimmed().isEmpty()) ||
           (c.value.index() == 5 && std::get<TDateTime>(c.value).isZero());
}

// Our date patterns use "nn" for minutes; the spreadsheet's use "mm" after hours.
QString spreadsheetDateFormat(const QString &fmt)
{
    return fmt.isEmpty() ? QStringLiteral("dd/mm/yyyy") : QString(fmt).replace(QStringLiteral("nn"), QStringLiteral("mm"));
}

// A template's number pattern ("€ #,##0.00", "0.00 km") in the spreadsheet's terms: the euro as
// the currency, other text around the digits quoted. Whole numbers without one show as such.
QString spreadsheetNumberFormat(const QString &pattern, bool whole)
{
    const auto [before, body, after] = splitNumberPattern(pattern);
    if (body.isEmpty())
        return whole ? QStringLiteral("0") : QString();
    const auto around = [](const QString &text, bool before) {
        const QString t = text.trimmed();
        if (t.isEmpty())
            return QString();
        const QString literal = t == u"€" ? QStringLiteral("[$€-410]") : u'"' + QString(t).remove(u'"') + u'"';
        return before ? literal + u' ' : u' ' + literal;
    };
    return around(before, true) + body + around(after, false);
}

// Sheet names: at most 31 characters, none of []:*?/\, unique without regard to case.
QString sheetName(QString wanted, QSet<QString> &taken)
{
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    for (QChar &c : wanted)
        if (forbidden.contains(c))
            c = u'_';
    wanted = wanted.trimmed().left(31);
    if (wanted.isEmpty())
        wanted = QStringLiteral("Foglio");
    QString name = wanted;
    for (int n = 2; taken.contains(name.toLower()); ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        name = wanted.left(31 - int(suffix.size())) + suffix;
    }
    taken.insert(name.toLower());
    return name;
}

// One workbook: each table on its own sheet, with a title row, the header row frozen under it
// and a filter on the header, typed cells and columns as wide as their contents.
class BookWriter {
public:
    explicit BookWriter(const QString &path) : m_path(path.toUtf8())
    {
        lxw_workbook_options options{};
        options.constant_memory = LXW_FALSE;
        m_book = workbook_new_opt(m_path.constData(), &options);
        if (m_book) {
            static char title[] = "Cronarca Export", author[] = "Cronarca";
            lxw_doc_properties props{};
            props.title = title;
            props.author = author;
            workbook_set_properties(m_book, &props);
        }
    }
    ~BookWriter()
    {
        if (m_book)
            workbook_close(m_book);
    }
    BookWriter(const BookWriter &) = delete;
    BookWriter &operator=(const BookWriter &) = delete;

    bool ok() const { return m_book != nullptr; }

    // False when the program was asked to stop meanwhile.
    bool table(const ExportTable &t, const XlsxTextOf &textOf)
    {
        lxw_worksheet *ws = workbook_add_worksheet(m_book, sheetName(t.name, m_names).toUtf8().constData());
        if (!ws)
            return true;
        std::vector<int> widths(size_t(std::max<qsizetype>(1, t.columns.size())), 8);
        const auto cell = [&](int row, int col, const ExportCell &c, Role role) {
            const int chars = write(ws, row, col, c, role, textOf);
            if (role != Role::Title && size_t(col) < widths.size())
                widths[size_t(col)] = std::max(widths[size_t(col)], std::min(60, chars + 2));
        };
        cell(0, 0, ExportCell::text(t.title), Role::Title);
        for (int c = 0; c < int(t.columns.size()); ++c)
            cell(1, c, ExportCell::text(t.columns[c]), Role::Header);
        int row = 2;
        for (const auto &r : t.rows) {
            if (interruptRequested())
                return false;
            for (int c = 0; c < int(r.size()); ++c)
                cell(row, c, r[size_t(c)], Role::Cell);
            ++row;
        }
        for (int c = 0; c < int(t.total.size()); ++c)
            cell(row, c, t.total[size_t(c)], Role::Total);
        for (int c = 0; c < int(widths.size()); ++c)
            worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), widths[size_t(c)], nullptr);
        worksheet_freeze_panes(ws, 2, 0);
        if (!t.columns.isEmpty())
            worksheet_autofilter(ws, 1, 0, lxw_row_t(std::max(1, row - 1)), lxw_col_t(t.columns.size() - 1));
        return true;
    }

    // Closes the workbook; false with the reason when it could not be written.
    bool close(QString *error)
    {
        errno = 0;
        const lxw_error e = workbook_close(m_book);
        const int err = errno;
        m_book = nullptr;
        if (e != LXW_NO_ERROR && error) {
            // The library's own words say what it was doing; the system's say why it failed.
            *error = QString::fromUtf8(lxw_strerror(e));
            if (err != 0)
                *error += QStringLiteral(": ") + systemError(err);
        }
        return e == LXW_NO_ERROR;
    }

private:
    // Writes one cell; returns how many characters wide it shows.
    int write(lxw_worksheet *ws, int row, int col, const ExportCell &c, Role role, const XlsxTextOf &textOf)
    {
        const auto r = lxw_row_t(row);
        const auto k = lxw_col_t(col);
        if (blank(c)) {
            if (role == Role::Header || role == Role::Total)
                worksheet_write_blank(ws, r, k, format(QString(), role));
            return 0;
        }
        if (c.minutes) {
            const double minutes = fieldValueNumber(c.value);
            worksheet_write_number(ws, r, k, minutes / (24 * 60), format(QStringLiteral("[h]:mm"), role));
            return int(QString::number(int64_t(minutes) / 60).size()) + 3;
        }
        if (c.value.index() == 5) {
            const QString fmt = spreadsheetDateFormat(c.format);
            worksheet_write_number(ws, r, k, std::get<TDateTime>(c.value).toDays(), format(fmt, role));
            return int(fmt.size());
        }
        if (fieldValueIsNumber(c.value)) {
            const double v = fieldValueNumber(c.value);
            worksheet_write_number(ws, r, k, v, format(spreadsheetNumberFormat(c.format, c.value.index() != 3), role));
            return int(formatFieldValue(c.value, c.format).size()) + 1;
        }
        const QString text = textOf(c.value);
        worksheet_write_string(ws, r, k, text.toUtf8().constData(), format(QString(), role));
        return int(text.size());
    }

    lxw_format *format(const QString &numFormat, Role role)
    {
        if (numFormat.isEmpty() && role == Role::Cell)
            return nullptr;
        const QString key = numFormat + u'\1' + QString::number(int(role));
        auto it = m_formats.find(key);
        if (it == m_formats.end()) {
            lxw_format *f = workbook_add_format(m_book);
            if (!numFormat.isEmpty())
                format_set_num_format(f, numFormat.toUtf8().constData());
            switch (role) {
            case Role::Cell: break;
            case Role::Title:
                format_set_bold(f);
                format_set_font_size(f, 13);
                break;
            case Role::Header:
                format_set_bold(f);
                format_set_bg_color(f, 0xDDE4EE);
                format_set_bottom(f, LXW_BORDER_THIN);
                break;
            case Role::Total:
                format_set_bold(f);
                format_set_top(f, LXW_BORDER_THIN);
                break;
            }
            it = m_formats.insert(key, f);
        }
        return *it;
    }

    QByteArray m_path;
    lxw_workbook *m_book = nullptr;
    QHash<QString, lxw_format *> m_formats;
    QSet<QString> m_names;
};

} // namespace

// The workbook is made under a temporary name and renamed over path once complete, so that a
// file already there is replaced only by a whole one.
bool writeXlsxTables(const std::vector<const ExportTable *> &tables, const QString &path, const XlsxTextOf &textOf,
                     QString *error)
{
    QString why;
    const bool ok = replaceFile(
        path,
        [&](const QString &temp, QString &bookWhy) {
            BookWriter book(temp);
            if (!book.ok()) {
                bookWhy = QStringLiteral("impossibile creare il foglio di calcolo");
                return false;
            }
            for (const ExportTable *t : tables)
                if (!book.table(*t, textOf)) {
                    bookWhy = QStringLiteral("interrotto");
                    return false;
                }
            return book.close(&bookWhy);
        },
        why);
    if (!ok && error)
        *error = why;
    return ok;
}

