/*
 * Turns query results, copied rows and an array of chart values into rows that a report reads by
 * field index. A query is drained at once: each column's kind picks a field type, and that type
 * then picks the getter for every value in the column. The copying dataset likewise reads its
 * source to the end up front, while the chart dataset computes its fields from the current
 * position on demand. Reading past the last row gives a null value in both.
 */
#include "reports/ReportDataset.h"

#include "archive/db/Statement.h"

// Linear search; with duplicate names the lowest index wins.
int ReportDataset::fieldIndex(const QString &name) const
{
    for (int i = 0; i < fieldCount(); ++i) {
        if (fieldName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

MemTable::Type typeOfColumn(Statement::Kind kind)
{
    switch (kind) {
    case Statement::Kind::Integer: return MemTable::Type::Int64;
    case Statement::Kind::Scaled:
    case Statement::Kind::Float: return MemTable::Type::Double;
    case Statement::Kind::Date:
    case Statement::Kind::Timestamp:
    case Statement::Kind::Time: return MemTable::Type::DateTime;
    case Statement::Kind::Blob: return MemTable::Type::Image;
    case Statement::Kind::Boolean: return MemTable::Type::Bool;
    default: return MemTable::Type::Text;
    }
}

// Null is tested first, so a null number stays distinct from 0 whatever the type.
FieldValue columnValue(const Statement &q, int c, MemTable::Type type)
{
    if (q.isNull(c))
        return {};
    switch (type) {
    case MemTable::Type::Int64: return q.asInt64(c);
    case MemTable::Type::Double: return q.asDouble(c);
    case MemTable::Type::DateTime: return q.asDateTime(c);
    case MemTable::Type::Image: return q.asBlob(c);
    case MemTable::Type::Bool: return q.asInt64(c) != 0;
    default: return q.asText(c);
    }
}

MemTable readQuery(Statement &query, const QString &name)
{
    query.execute();
    MemTable table(name);
    // Types are settled once per column, before any row is appended, so values always match the
    // fields declared in the table.
    std::vector<MemTable::Type> types;
    for (int c = 0; c < query.columnCount(); ++c) {
        types.push_back(typeOfColumn(query.columnKind(c)));
        table.addField(query.columnName(c), types.back());
    }
    while (query.next()) {
        const int row = table.appendRow();
        for (int c = 0; c < query.columnCount(); ++c)
            table.setValue(row, c, columnValue(query, c, types[size_t(c)]));
    }
    query.close();
    return table;
}

RowsDataset::RowsDataset(ReportDataset &from)
{
    const int n = from.fieldCount();
    for (int f = 0; f < n; ++f)
        m_names << from.fieldName(f);
    for (from.first(); !from.eof(); from.next())
        for (int f = 0; f < n; ++f)
            m_values.push_back(from.value(f));
    // Copying moved the source's cursor to its end; it is left on the first row, not where it
    // stood before.
    from.first();
}

FieldValue RowsDataset::value(int field) const
{
    if (eof() || field < 0 || field >= fieldCount())
        return {};
    // Rows lie end to end: with 3 fields, row 2, field 1 is at 2 * 3 + 1 = 7.
    return m_values[size_t(m_row) * size_t(m_names.size()) + size_t(field)];
}

// The cursor member refers to the table, so the table must stay declared before it.
QueryDataset::QueryDataset(Statement &query, const QString &name) : m_table(readQuery(query, name)) {}

LineChartDataset::LineChartDataset(std::vector<int> values, TDateTime start, int unitSeconds, Clock clock)
    : m_values(std::move(values)), m_start(start), m_unit(unitSeconds > 0 ? unitSeconds : 60), m_clock(std::move(clock))
{
}

QString LineChartDataset::fieldName(int index) const
{
    // The order must match the cases in value().
    static const char *const names[] = {"VALX", "VALY", "HHMM"};
    return index >= 0 && index < 3 ? QLatin1String(names[index]) : QString();
}

FieldValue LineChartDataset::value(int field) const
{
    if (eof())
        return {};
    switch (field) {
    case 0: return m_pos;
    case 1: return m_values[size_t(m_pos)];
    case 2: return label(m_pos);
    default: return {};
    }
}

QString LineChartDataset::label(int pos) const
{
    // The span counts values, not the gaps between them: 1440 one-minute values make exactly 86400
    // seconds.
    const int64_t span = int64_t(m_values.size()) * m_unit;
    const TDateTime instant = m_start.addSecs(int64_t(pos) * m_unit);
    const TDateTime t = m_clock ? m_clock(instant) : instant;
    const int sec = t.secondOfDay();
    // A label where the time first reaches the boundary: with units of a second or a minute the
    // boundary falls exactly on a position.
    const auto crosses = [&](int period) { return sec % period < m_unit; };
    // One day of minutes (00:00 to 23:59) still reads by the hour.
    if (span > TDateTime::SecsPerDay)
        return crosses(86400) ? QString::number(t.day()) : QString();
    if (m_unit < 60 && span <= 3600)
        return crosses(60) ? QStringLiteral("%1:%2").arg(t.hour(), 2, 10, QChar(u'0')).arg(t.minute(), 2, 10, QChar(u'0'))
                           : QString();
    return crosses(3600) ? QStringLiteral("%1:00").arg(t.hour(), 2, 10, QChar(u'0')) : QString();
}
