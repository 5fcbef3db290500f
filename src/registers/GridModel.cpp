/*
 * Runs a GridQuery on the archive and serves its rows to Qt views, reading the cursor a page at a
 * time. Filters, parameters and sort markers are only stored when set; refresh() turns them into a
 * statement through buildStatement(), opens the cursor, matches columns to fields and reads the
 * first page, and fetchMore() appends the rest. An open cursor means there may be more rows, a
 * null one that reading is over. Ticks are kept by record key, not by row number. When the model
 * is checkable, column 0 holds the ticks and the data columns move up by one, so view columns go
 * through dataColumn() before they index the vectors.
 */
#include "registers/GridModel.h"

#include "archive/Tdm.h"
#include "archive/TUser.h"
#include "archive/db/DbError.h"
#include "archive/db/Statement.h"
#include "reports/ReportDataset.h"

#include <QDate>
#include <QDateTime>

namespace {
// Room for a 50-character filter with every character escaped, and the wildcards.
const QString LikeParam = QStringLiteral("CAST(:%1 AS VARCHAR(120))");

TDateTime toLocal(TDateTime utc)
{
    // Zero stands for "no date"; shifting it by the time zone would turn it into an instant that
    // looks real.
    if (utc.isZero())
        return utc;
    // Without a dm the zone and the summer time setting of the active user are applied directly.
    return dm ? dm->LocalDateTimeFromUTCDateTime(utc) : Tdm::localFromUtc(utc, ActiveUser.FusoOrario, ActiveUser.oraLegaleAbilitata);
}

QString formatDate(TDateTime t, const QString &format)
{
    if (t.isZero())
        return QString();
    QString s = format;
    // Each code is replaced by a zero-padded number: hour 7 and minute 5 turn "hh:nn" into
    // "07:05". Digits never form a code, so the order of the calls does not matter. "mm" is always
    // the month; minutes need "nn".
    auto put = [&s](const char *code, int value, int digits) {
        s.replace(QLatin1String(code), QStringLiteral("%1").arg(value, digits, 10, QChar(u'0')));
    };
    put("yyyy", t.year(), 4);
    put("dd", t.day(), 2);
    put("mm", t.month(), 2);
    put("hh", t.hour(), 2);
    put("nn", t.minute(), 2);
    put("ss", t.second(), 2);
    return s;
}
} // namespace

GridModel::GridModel(GridQuery query, std::vector<GridColumn> columns, QObject *parent)
    : QAbstractTableModel(parent), m_query(std::move(query)), m_columns(std::move(columns))
{
    // These vectors run parallel to m_columns and are indexed by data column, without the tick
    // column. A -1 in m_fieldOf means no field found, as for all columns before the first refresh.
    m_filters.resize(m_columns.size());
    m_sorts.resize(m_columns.size(), Sort::None);
    m_fieldOf.resize(m_columns.size(), -1);
    m_kindFormat.resize(m_columns.size());
}

GridModel::~GridModel() { closeCursor(); }

void GridModel::setCheckable(bool on)
{
    if (on == m_checkable)
        return;
    // The tick column appears or goes, which shifts the number of all the others, so the views
    // have to drop every index they hold.
    beginResetModel();
    m_checkable = on;
    m_checked.clear();
    endResetModel();
}

void GridModel::setParameter(const QString &name, const QString &value)
{
    for (auto &[n, v] : m_query.params) {
        // Names are compared without regard to case, so an existing parameter is replaced and not
        // bound twice. The new value works from the next refresh on.
        if (n.compare(name, Qt::CaseInsensitive) == 0) {
            v = value;
            return;
        }
    }
    m_query.params.emplace_back(name, value);
}

int GridModel::columnOfField(const QString &field) const
{
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return int(i) + (m_checkable ? 1 : 0);
    }
    return -1;
}

const GridColumn *GridModel::gridColumn(int column) const
{
    const int d = dataColumn(column);
    return d >= 0 && d < int(m_columns.size()) ? &m_columns[size_t(d)] : nullptr;
}

QList<int> GridModel::dataColumns() const
{
    QList<int> out;
    for (int d = 0; d < int(m_columns.size()); ++d)
        out << d + (m_checkable ? 1 : 0);
    return out;
}

void GridModel::setFilterText(int column, const QString &text)
{
    const int d = dataColumn(column);
    // The text is stored untrimmed because blanks alone have a meaning in a blankMeansEmpty
    // column. The rows do not change until refresh() is called.
    if (d >= 0 && d < int(m_columns.size()) && m_columns[size_t(d)].filter != GridColumn::Filter::None)
        m_filters[size_t(d)] = text;
}

QString GridModel::filterText(int column) const
{
    const int d = dataColumn(column);
    return d >= 0 && d < int(m_columns.size()) ? m_filters[size_t(d)] : QString();
}

void GridModel::clearFilters()
{
    for (QString &f : m_filters)
        f.clear();
}

void GridModel::setSortMarker(int column, Sort sort)
{
    const int d = dataColumn(column);
    if (d < 0 || d >= int(m_columns.size()) || m_columns[size_t(d)].sortKey == u"-")
        return;
    m_sorts[size_t(d)] = sort;
    // Only the header is told: the rows keep their old order until the next refresh.
    emit headerDataChanged(Qt::Horizontal, column, column);
}

GridModel::Sort GridModel::sortMarker(int column) const
{
    const int d = dataColumn(column);
    return d >= 0 && d < int(m_columns.size()) ? m_sorts[size_t(d)] : Sort::None;
}

void GridModel::clearSortMarkers()
{
    std::fill(m_sorts.begin(), m_sorts.end(), Sort::None);
    // Without columns the last section would be -1, which is not a valid range for the signal.
    if (columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

GridModel::Built GridModel::buildStatement() const
{
    Built b;
    // The parameters of the query come first, followed by one for each filter in use; refresh()
    // binds them all by name.
    b.texts = m_query.params;
    QStringList where;
    if (!m_query.where.isEmpty())
        where << m_query.where;
    QStringList order;
    // Conditions and sort keys are collected by column position, not in the order the user set
    // them: markers on columns 0 and 3 always sort by column 0 first.
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const GridColumn &c = m_columns[i];
        const QString column = c.sql.isEmpty() ? c.field : c.sql;
        const QString text = m_filters[i].trimmed();
        // This looks at the untrimmed filter: two blanks trim to nothing, yet the filter is not
        // empty, so rows without a value are asked for. In other columns a filter of blanks adds
        // no condition.
        if (c.blankMeansEmpty && !m_filters[i].isEmpty() && text.isEmpty()) {
            where << QStringLiteral("(%1 IS NULL OR TRIM(%1) = '')").arg(column);
        } else if (!text.isEmpty() && c.filter != GridColumn::Filter::None) {
            // Column 2 gets the parameter :F2. What the user typed is bound as a value and does
            // not become part of the SQL; the query's own parameters must not use names of this
            // form.
            const QString name = QStringLiteral("F%1").arg(i);
            where << QStringLiteral("(UPPER(%1) LIKE %2 ESCAPE '\\')").arg(column, LikeParam.arg(name));
            // The column and the text are both in upper case, so the search ignores case.
            const QString upper = text.toUpper();
            b.texts.emplace_back(name, c.filter == GridColumn::Filter::StartsWith ? Statement::likeStartsWith(upper)
                                                                                  : Statement::likeContains(upper));
        }
        if (m_sorts[i] != Sort::None) {
            // DESC is put after the whole key and so applies to its last expression only: "A, B"
            // would become "A, B DESC". A key made of several expressions therefore needs a
            // sortKeyDown that spells out the full descending order.
            const QString key = c.sortKey.isEmpty() ? column : c.sortKey;
            if (m_sorts[i] == Sort::Up)
                order << key;
            else
                order << (c.sortKeyDown.isEmpty() ? key + QStringLiteral(" DESC") : c.sortKeyDown);
        }
    }
    // WHERE and ORDER BY are appended to the select, which therefore must not end with clauses of
    // its own.
    b.sql = m_query.select;
    if (!where.isEmpty())
        b.sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    // Any marker replaces the default order completely, while the tie-break is added in either
    // case. For the drivers list a descending marker on the surname gives "D.SURNAME DESC,
    // D.DRIVERS_ID".
    QString orderText = order.isEmpty() ? m_query.defaultOrder : order.join(QStringLiteral(", "));
    if (!m_query.tieBreak.isEmpty())
        orderText += (orderText.isEmpty() ? QString() : QStringLiteral(", ")) + m_query.tieBreak;
    if (!orderText.isEmpty())
        b.sql += QStringLiteral(" ORDER BY ") + orderText;
    return b;
}

void GridModel::closeCursor()
{
    if (!m_cursor)
        return;
    // An error on closing is dropped because the cursor is discarded in any case; this also runs
    // from the destructor and from catch blocks, where another exception would do harm.
    try {
        m_cursor->close();
    } catch (const DbError &) {
    }
    m_cursor.reset();
}

bool GridModel::refresh()
{
    // Slots of modelReset (views, testers) must not read on before the reset has ended.
    m_inReset = true;
    beginResetModel();
    closeCursor();
    // A new table, not just an emptied one, because the fields are defined again below from the
    // columns of the new statement.
    m_rows = MemTable(QStringLiteral("grid"));
    m_types.clear();
    // Ticks do not survive a refresh.
    m_checked.clear();
    m_error.clear();
    m_open = false;
    std::fill(m_fieldOf.begin(), m_fieldOf.end(), -1);
    bool ok = false;
    try {
        // Thrown to end in the same handler as a database error: empty list, message in m_error,
        // result false.
        if (!dm || !dm->isOpen())
            throw DbError(QStringLiteral("Archivio non aperto."));
        const Built b = buildStatement();
        m_cursor = dm->creaQuery(b.sql);
        for (const auto &[name, value] : b.texts)
            m_cursor->setText(name, value);
        m_cursor->execute();
        // Marks the border between the two kinds of fields: numbers below it come from the cursor,
        // those from it on are calculated.
        m_queryColumns = m_cursor->columnCount();
        for (int c = 0; c < m_queryColumns; ++c) {
            // Field c of the table has to remain column c of the cursor, as appendRows() fills
            // them by number. A repeated name therefore still gets a field, under another name: a
            // second DRIVERS_ID at column 14 becomes DRIVERS_ID_14.
            const QString name = m_cursor->columnName(c);
            m_types.push_back(typeOfColumn(m_cursor->columnKind(c)));
            // A column named twice (a join) is read once.
            if (m_rows.fieldIndex(name) < 0)
                m_rows.addField(name, m_types.back());
            else
                m_rows.addField(name + QStringLiteral("_%1").arg(c), m_types.back());
        }
        for (const MemTable::Field &f : m_query.calcFields)
            m_rows.addField(f.name, f.type);
        // This has to come before the first page is read: a short list closes the cursor at once,
        // and columnKind() could no longer be asked.
        for (size_t i = 0; i < m_columns.size(); ++i) {
            m_fieldOf[i] = m_rows.fieldIndex(m_columns[i].field);
            // A date column shows the day; a timestamp (and a calculated instant) its time as
            // well, midnight included, so that 00:00 never reads as a day alone.
            const int f = m_fieldOf[i];
            m_kindFormat[i].clear();
            // The border is tested first because the cursor has no column for a calculated field.
            if (f >= 0 && m_rows.field(f).type == MemTable::Type::DateTime)
                m_kindFormat[i] = f < m_queryColumns && m_cursor->columnKind(f) == Statement::Kind::Date
                                      ? QStringLiteral("dd/mm/yyyy")
                                      : QStringLiteral("dd/mm/yyyy hh:nn");
        }
        // Without a key field keyOfRow() gives 0 for every row, so rows could not be ticked apart
        // from each other or found again.
        m_keyField = m_query.keyField.isEmpty() ? -1 : m_rows.fieldIndex(m_query.keyField);
        m_open = true;
        appendRows(readRows(m_pageSize));
        ok = true;
    } catch (const DbError &e) {
        // Both handlers leave a consistent empty model, and endResetModel() below still runs, so
        // the views are never left inside a reset.
        closeCursor();
        m_rows.clear();
        m_error = e.message();
    } catch (const std::exception &e) {
        closeCursor();
        m_rows.clear();
        m_error = QString::fromUtf8(e.what());
    }
    endResetModel();
    m_inReset = false;
    // Sent once m_inReset is false, so that a slot may already fetch more rows.
    emit checksChanged();
    return ok;
}

int GridModel::refreshKeeping(int64_t key, int searchRows)
{
    // -1 can mean a failed refresh, a key not found within searchRows, or a key of 0 or less,
    // which is not looked for.
    if (!refresh())
        return -1;
    return key > 0 ? rowOfKey(key, searchRows) : -1;
}

std::vector<std::vector<FieldValue>> GridModel::readRows(int limit)
{
    std::vector<std::vector<FieldValue>> out;
    if (!m_cursor)
        return out;
    try {
        // The limit is tested before next(): the other way round, a full page would take one more
        // row off the cursor and lose it. A limit of 0 or less reads to the end.
        while ((limit <= 0 || int(out.size()) < limit) && m_cursor->next()) {
            std::vector<FieldValue> row(static_cast<size_t>(m_queryColumns));
            for (int c = 0; c < m_queryColumns; ++c)
                row[size_t(c)] = columnValue(*m_cursor, c, m_types[size_t(c)]);
            out.push_back(std::move(row));
        }
        // Fewer rows than asked for means the end. When the list is an exact multiple of the page,
        // as with 200 rows and pages of 100, the cursor stays open and the next read finds nothing
        // and closes it.
        if (limit <= 0 || int(out.size()) < limit)
            closeCursor();
    } catch (const DbError &e) {
        // The rows read before the error are kept and returned; closing the cursor makes sure that
        // no further page is tried.
        m_error = e.message();
        closeCursor();
    }
    return out;
}

void GridModel::appendRows(std::vector<std::vector<FieldValue>> &&staged)
{
    // Room for the first page only: reserving the exact size of every later page would copy
    // all the rows read so far once a page (a long list read whole would take quadratic time);
    // later pages let the table grow by doubling.
    if (m_rows.rowCount() == 0)
        m_rows.reserve(int(staged.size()));
    for (auto &values : staged) {
        const int row = m_rows.appendRow();
        for (int c = 0; c < m_queryColumns; ++c)
            m_rows.setValue(row, c, std::move(values[size_t(c)]));
        // Runs after the values of the row are in place, because the calculated fields are derived
        // from them.
        if (m_query.calc)
            m_query.calc(m_rows, row);
    }
}

bool GridModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && !m_inReset && !m_fetching && m_cursor != nullptr;
}

void GridModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    // Rows are read first and announced afterwards: their number is not known before. Slots
    // of the insertion signals that ask for more wait until this page is in.
    m_fetching = true;
    auto staged = readRows(m_pageSize);
    // An empty page must not be announced, as its last row would lie before its first. With 100
    // rows present and 50 read, the range is 100 to 149.
    if (!staged.empty()) {
        const int first = m_rows.rowCount();
        beginInsertRows({}, first, first + int(staged.size()) - 1);
        appendRows(std::move(staged));
        endInsertRows();
    }
    m_fetching = false;
}

void GridModel::fetchAll()
{
    // This ends because a short or empty page, or an error, closes the cursor.
    while (canFetchMore())
        fetchMore();
}

template <class Match>
int GridModel::firstRow(int from, Match match, int end)
{
    // end is exclusive, and 0 or less means no limit; a negative from starts at row 0.
    for (int r = std::max(0, from); end <= 0 || r < end; ++r) {
        // Rows not read yet are read as the search reaches them.
        if (r >= m_rows.rowCount()) {
            if (!canFetchMore())
                return -1;
            fetchMore();
            // The last read may have brought nothing, namely when the previous page ended exactly
            // at the end of the list.
            if (r >= m_rows.rowCount())
                return -1;
        }
        if (match(r))
            return r;
    }
    return -1;
}

int GridModel::rowOfKey(int64_t key, int searchRows)
{
    if (m_keyField < 0)
        return -1;
    // With searchRows at 500 rows 0 to 499 are looked at; with 0 a missing key causes the whole
    // list to be read.
    return firstRow(0, [&](int r) { return m_rows.asInt64(r, m_keyField) == key; }, searchRows);
}

int64_t GridModel::keyOfRow(int row) const
{
    // 0 stands for "no row" or "no key field", so callers have to treat it as no record.
    if (m_keyField < 0 || row < 0 || row >= m_rows.rowCount())
        return 0;
    return m_rows.asInt64(row, m_keyField);
}

int GridModel::findStartingWith(const QString &field, const QString &text, int from)
{
    const int f = m_rows.fieldIndex(field);
    if (f < 0 || text.isEmpty())
        return -1;
    return firstRow(from, [&](int r) { return m_rows.asText(r, f).trimmed().startsWith(text, Qt::CaseInsensitive); });
}

FieldValue GridModel::value(int row, const QString &field) const
{
    const int f = m_rows.fieldIndex(field);
    if (f < 0 || row < 0 || row >= m_rows.rowCount())
        return {};
    return m_rows.value(row, f);
}

QString GridModel::text(int row, const QString &field) const { return fieldValueText(value(row, field)).trimmed(); }

bool GridModel::isChecked(int row) const { return m_checked.contains(keyOfRow(row)); }

void GridModel::setChecked(int row, bool on)
{
    if (row < 0 || row >= m_rows.rowCount())
        return;
    const int64_t key = keyOfRow(row);
    // Nothing is signalled when the tick already stands as asked.
    if (on == m_checked.contains(key))
        return;
    if (on)
        m_checked.insert(key);
    else
        m_checked.remove(key);
    // Ticks can also be kept without a tick column; then there is no cell to repaint, but
    // checksChanged is still sent.
    if (m_checkable)
        emit dataChanged(index(row, 0), index(row, 0), {Qt::CheckStateRole});
    emit checksChanged();
}

void GridModel::checkAll(bool on)
{
    // Ticking needs the whole list in memory, or rows on later pages would be left out. Unticking
    // does not, since the set is simply emptied.
    if (on)
        fetchAll();
    m_checked.clear();
    if (on) {
        for (int r = 0; r < m_rows.rowCount(); ++r)
            m_checked.insert(keyOfRow(r));
    }
    if (m_checkable && m_rows.rowCount() > 0)
        emit dataChanged(index(0, 0), index(m_rows.rowCount() - 1, 0), {Qt::CheckStateRole});
    emit checksChanged();
}

QList<int> GridModel::checkedRows() const
{
    QList<int> out;
    if (m_checked.isEmpty())
        return out;
    // Walks the rows already read, so the result is in ascending order. The row numbers hold only
    // until the next refresh.
    for (int r = 0; r < m_rows.rowCount(); ++r) {
        if (m_checked.contains(keyOfRow(r)))
            out << r;
    }
    return out;
}

int GridModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows.rowCount(); }

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size()) + (m_checkable ? 1 : 0);
}

FieldValue GridModel::shown(int row, int d) const
{
    const int f = m_fieldOf[size_t(d)];
    if (f < 0)
        return {};
    FieldValue v = m_rows.value(row, f);
    // Index 5 is the TDateTime alternative of FieldValue. Only the copy is shifted: the table
    // keeps the stored instant, which value() and the row colour go on reading.
    if (m_columns[size_t(d)].localTime && v.index() == 5)
        v = toLocal(std::get<TDateTime>(v));
    return v;
}

QString GridModel::formatValue(const FieldValue &v, const GridColumn &column, const QString &defaultFormat)
{
    // The format of the column wins over the one derived from its type. A zero date gives an empty
    // text, provided there is a format.
    const QString &format = column.format.isEmpty() ? defaultFormat : column.format;
    if (v.index() == 5 && !format.isEmpty())
        return formatDate(std::get<TDateTime>(v), format);
    return fieldValueText(v).trimmed();
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.rowCount() || index.column() >= columnCount())
        return {};
    // Handled before the data column is worked out, so the tick column takes the colour of the row
    // as well.
    if (role == Qt::BackgroundRole) {
        if (!m_rowColor)
            return {};
        const QColor c = m_rowColor(m_rows, index.row());
        return c.isValid() ? QVariant(c) : QVariant();
    }
    const int d = dataColumn(index.column());
    if (d < 0)
        return role == Qt::CheckStateRole ? QVariant(isChecked(index.row()) ? Qt::Checked : Qt::Unchecked) : QVariant();
    const GridColumn &c = m_columns[size_t(d)];
    switch (role) {
    case Qt::DisplayRole:
        if (c.picture)
            return {};
        return formatValue(shown(index.row(), d), c, m_kindFormat[size_t(d)]);
    // Not held back for picture columns, so a flag still tells its value as text here.
    case Qt::ToolTipRole: return formatValue(shown(index.row(), d), c, m_kindFormat[size_t(d)]);
    case Qt::DecorationRole: {
        if (!c.picture)
            return {};
        const QImage image = c.picture(shown(index.row(), d));
        return image.isNull() ? QVariant() : QVariant(image);
    }
    case Qt::EditRole: {
        // Typed values, for spreadsheets.
        const FieldValue v = shown(index.row(), d);
        // The cases are the positions in FieldValue: 0 null, 1 int, 2 int64, 3 double, 5 date and
        // time. Anything else is passed on as text.
        switch (v.index()) {
        case 0: return {};
        case 1: return std::get<int>(v);
        case 2: return qlonglong(std::get<int64_t>(v));
        case 3: return std::get<double>(v);
        case 5: {
            const TDateTime t = std::get<TDateTime>(v);
            if (t.isZero())
                return {};
            // Only exactly this format gives a plain date; with any other the time goes along. The
            // value comes from shown(), so a localTime column has been shifted already and must
            // not be converted again.
            if ((c.format.isEmpty() ? m_kindFormat[size_t(d)] : c.format) == u"dd/mm/yyyy")
                return t.toQDate();
            return t.toQDateTimeUtc();
        }
        default: return formatValue(v, c);
        }
    }
    case Qt::TextAlignmentRole:
        return fieldValueIsNumber(shown(index.row(), d)) ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    default: return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The row headers are left to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    const int d = dataColumn(section);
    if (d < 0) // the check column
        return role == Qt::DisplayRole || role == TitleRole || role == BandRole || role == ExportTitleRole ? QVariant(QString())
                                                                                                        : QVariant();
    const GridColumn &c = m_columns[size_t(d)];
    switch (role) {
    case Qt::DisplayRole: return c.band.isEmpty() ? c.title : c.band + u' ' + c.title;
    case ExportTitleRole:
        // Without an export title, band and title are joined as in the display: "Data prossimo"
        // and "Download" give "Data prossimo Download".
        if (!c.exportTitle.isEmpty())
            return c.exportTitle;
        return c.band.isEmpty() ? c.title : c.band + u' ' + c.title;
    case TitleRole: return c.title;
    case BandRole: return c.band;
    case SortRole: return int(m_sorts[size_t(d)]);
    case SortPositionRole: {
        if (m_sorts[size_t(d)] == Sort::None)
            return 0;
        // Counts the markers up to and including this column: with markers on 0, 2 and 5, column 2
        // has position 2. This matches the order in which buildStatement() lists the keys.
        int pos = 0;
        for (int i = 0; i <= d; ++i)
            pos += m_sorts[size_t(i)] != Sort::None;
        return pos;
    }
    case FilterableRole: return c.filter != GridColumn::Filter::None;
    case FilterTextRole: return m_filters[size_t(d)];
    case WidthRole: return c.width;
    default: return {};
    }
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && dataColumn(index.column()) < 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool GridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole || dataColumn(index.column()) >= 0)
        return false;
    // A partially checked state counts as not ticked. setChecked() sends the signals itself, and
    // only when something changes.
    setChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}
