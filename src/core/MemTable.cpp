/*
 * Stores a table as one flat vector of variant values, cut into rows by the field count, and
 * converts, compares and sorts those values. Fields come first, since the row width has to be
 * fixed before the first row exists. Appending adds a row of nulls, and setValue then fills it,
 * checking each value against its field's type. Typed reads and sorting go through the free
 * functions on FieldValue, which pick their case by variant index, so the order of the
 * alternatives matters throughout.
 */
#include "core/MemTable.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

QString fieldValueText(const FieldValue &v)
{
    switch (v.index()) {
    case 1: return QString::number(std::get<int>(v));
    case 2: return QString::number(std::get<int64_t>(v));
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 prints as "0,3", and
    // trailing zeros are dropped.
    case 3: return QString::number(std::get<double>(v), 'g', 15).replace(u'.', u',');
    case 4: return std::get<QString>(v);
    case 5: {
        const TDateTime t = std::get<TDateTime>(v);
        if (t.isZero())
            return QString();
        return t.secondOfDay() == 0 ? t.toItalianDate() : t.toItalianDateTime();
    }
    case 6: return std::get<bool>(v) ? QStringLiteral("Sì") : QStringLiteral("No");
    default: return QString();
    }
}

bool fieldValueIsNumber(const FieldValue &v) { return v.index() >= 1 && v.index() <= 3; }

double fieldValueNumber(const FieldValue &v)
{
    switch (v.index()) {
    case 1: return std::get<int>(v);
    case 2: return double(std::get<int64_t>(v));
    case 3: return std::get<double>(v);
    case 6: return std::get<bool>(v) ? 1 : 0;
    default: return 0;
    }
}

int compareFieldValues(const FieldValue &a, const FieldValue &b)
{
    const bool nullA = a.index() == 0, nullB = b.index() == 0;
    if (nullA || nullB)
        return nullA == nullB ? 0 : (nullA ? -1 : 1);
    // Numbers of different types meet here as doubles, so int 2 sorts before double 2.5.
    if (fieldValueIsNumber(a) && fieldValueIsNumber(b)) {
        const double x = fieldValueNumber(a), y = fieldValueNumber(b);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    if (a.index() == 5 && b.index() == 5) {
        const auto x = std::get<TDateTime>(a), y = std::get<TDateTime>(b);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    if (a.index() == 6 && b.index() == 6)
        return int(std::get<bool>(a)) - int(std::get<bool>(b));
    // Mixed types end here too: a boolean against an int compares "Sì" with "1". Byte arrays have
    // empty text, so two of them count as equal.
    return fieldValueText(a).compare(fieldValueText(b));
}

MemTable::MemTable(QString name, std::initializer_list<Field> fields) : m_name(std::move(name))
{
    for (const Field &f : fields)
        addField(f.name, f.type);
}

MemTable &MemTable::addField(const QString &name, Type type)
{
    // A value's place is row * field count + field, so a wider row would shift the values already
    // stored.
    if (!m_values.empty())
        throw std::logic_error("MemTable: fields added to a table with rows");
    if (fieldIndex(name) >= 0)
        throw std::invalid_argument("MemTable: duplicate field " + name.toStdString());
    m_fields.push_back({name, type});
    return *this;
}

int MemTable::fieldIndex(const QString &name) const
{
    for (size_t i = 0; i < m_fields.size(); ++i) {
        // Because addField looks names up here, "Total" and "TOTAL" count as duplicates.
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

int MemTable::requireField(const QString &name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw std::out_of_range("MemTable " + m_name.toStdString() + ": no field " + name.toStdString());
    return i;
}

int MemTable::appendRow()
{
    if (m_fields.empty())
        throw std::logic_error("MemTable: row appended to a table without fields");
    // New elements are default-constructed, which for this variant means monostate, so the row
    // starts as nulls.
    m_values.resize(m_values.size() + m_fields.size());
    return rowCount() - 1;
}

int MemTable::append(std::initializer_list<FieldValue> values)
{
    // Checked before the row is appended, so too long a list leaves the table unchanged.
    if (values.size() > m_fields.size())
        throw std::invalid_argument("MemTable: more values than fields");
    const int row = appendRow();
    int f = 0;
    for (const FieldValue &v : values)
        setValue(row, f++, v);
    return row;
}

void MemTable::setValue(int row, int field, FieldValue value)
{
    const Type type = m_fields.at(size_t(field)).type;
    // Index 0 is null, hence the shift by one: Int (0) expects index 1, Image (6) expects index 7.
    const size_t want = size_t(type) + 1;
    // Null fits a field of any type. Otherwise only widening is done: an int 5 becomes 5.0 in a
    // Double field, while a double given to an Int field throws.
    if (value.index() != 0 && value.index() != want) {
        if (type == Type::Int64 && value.index() == 1)
            value = int64_t(std::get<int>(value));
        else if (type == Type::Double && (value.index() == 1 || value.index() == 2))
            value = fieldValueNumber(value);
        else
            throw std::invalid_argument("MemTable " + m_name.toStdString() + ": wrong type for field " +
                                        m_fields[size_t(field)].name.toStdString());
    }
    if (row < 0 || row >= rowCount())
        throw std::out_of_range("MemTable: no such row");
    m_values[size_t(row) * m_fields.size() + size_t(field)] = std::move(value);
}

int64_t MemTable::asInt64(int row, int field) const
{
    const FieldValue &v = value(row, field);
    // Read directly, because the way through double would round integers beyond 2^53.
    if (v.index() == 2)
        return std::get<int64_t>(v);
    return int64_t(fieldValueNumber(v));
}

TDateTime MemTable::asDateTime(int row, int field) const
{
    const FieldValue &v = value(row, field);
    return v.index() == 5 ? std::get<TDateTime>(v) : TDateTime();
}

bool MemTable::asBool(int row, int field) const
{
    const FieldValue &v = value(row, field);
    // Any nonzero number reads as true; texts, dates and byte arrays count as 0 and so as false.
    return v.index() == 6 ? std::get<bool>(v) : fieldValueNumber(v) != 0;
}

QByteArray MemTable::asBytes(int row, int field) const
{
    const FieldValue &v = value(row, field);
    return v.index() == 7 ? std::get<QByteArray>(v) : QByteArray();
}

void MemTable::removeRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    // With three fields, row 2 covers the elements 6 to 8.
    const auto first = m_values.begin() + ptrdiff_t(size_t(row) * m_fields.size());
    m_values.erase(first, first + ptrdiff_t(m_fields.size()));
}

void MemTable::sort(const std::vector<SortKey> &keys)
{
    std::vector<std::pair<int, bool>> cols;
    // Names are resolved before anything moves, so an unknown field throws with the rows still in
    // their old order.
    for (const SortKey &k : keys)
        cols.emplace_back(requireField(k.field), k.descending);
    const size_t width = m_fields.size();
    std::vector<int> order(static_cast<size_t>(rowCount()));
    std::iota(order.begin(), order.end(), 0);
    // Row numbers are sorted instead of the rows, so whole rows move just once, afterwards. Rows
    // equal on every key keep their order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        for (const auto &[c, desc] : cols) {
            const int r = compareFieldValues(m_values[size_t(a) * width + size_t(c)], m_values[size_t(b) * width + size_t(c)]);
            // The first key that differs decides. Descending reverses the null rule as well,
            // putting nulls last.
            if (r != 0)
                return desc ? r > 0 : r < 0;
        }
        return false;
    });
    std::vector<FieldValue> sorted;
    sorted.reserve(m_values.size());
    // Each row number occurs once in order, so no value is moved from twice. With width 2 and
    // order 2, 0, 1, elements 4-5 are taken first, then 0-1, then 2-3.
    for (int r : order)
        std::move(m_values.begin() + ptrdiff_t(size_t(r) * width), m_values.begin() + ptrdiff_t(size_t(r + 1) * width),
                  std::back_inserter(sorted));
    m_values.swap(sorted);
}

void MemTable::sortBy(const QStringList &fields)
{
    std::vector<SortKey> keys;
    for (const QString &f : fields)
        keys.push_back({f, false});
    sort(keys);
}
