#pragma once
// An in-memory table: a name, an ordered list of typed fields and rows of values. The analysis
// fills such tables (section tables, day activity lists) and the reports read them through a
// cursor. Values are stored row after row in one vector, so appending and reading stay cheap.

#include "core/TDateTime.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <variant>
#include <vector>

// A value of a field; std::monostate is null. The alternatives follow MemTable::Type + 1.
using FieldValue = std::variant<std::monostate, int, int64_t, double, QString, TDateTime, bool, QByteArray>;

// Text of a value as a report prints it by default: dates "dd/mm/yyyy" (with " hh:nn" when the
// time is not midnight), decimals with a comma, booleans "Sì"/"No", null and images empty.
QString fieldValueText(const FieldValue &v);
// Numeric value of ints, doubles and booleans; 0 for anything else.
double fieldValueNumber(const FieldValue &v);
bool fieldValueIsNumber(const FieldValue &v);
// Orders two values: null first, numbers by value, dates by time, anything else by text.
int compareFieldValues(const FieldValue &a, const FieldValue &b);

class MemTable {
public:
    enum class Type { Int, Int64, Double, Text, DateTime, Bool, Image };
    struct Field {
        QString name;
        Type type;
    };
    struct SortKey {
        QString field;
        bool descending = false;
    };

    explicit MemTable(QString name = QString()) : m_name(std::move(name)) {}
    MemTable(QString name, std::initializer_list<Field> fields);

    const QString &name() const { return m_name; }

    // Fields can be added only while the table has no rows; a duplicate name throws.
    MemTable &addField(const QString &name, Type type);
    int fieldCount() const { return int(m_fields.size()); }
    const Field &field(int index) const { return m_fields.at(size_t(index)); }
    // Case-insensitive; -1 when absent.
    int fieldIndex(const QString &name) const;

    int rowCount() const { return m_fields.empty() ? 0 : int(m_values.size() / m_fields.size()); }
    // Appends a row of nulls and returns its index.
    int appendRow();
    // Appends a row with the values in field order (fewer values leave the rest null).
    int append(std::initializer_list<FieldValue> values);
    // Throws std::invalid_argument when the value does not fit the field's type; an int goes
    // into 64-bit and double fields, a 64-bit int into a double field.
    void setValue(int row, int field, FieldValue value);
    void setValue(int row, const QString &field, FieldValue value) { setValue(row, requireField(field), std::move(value)); }

    const FieldValue &value(int row, int field) const { return m_values.at(size_t(row) * m_fields.size() + size_t(field)); }
    const FieldValue &value(int row, const QString &field) const { return value(row, requireField(field)); }
    bool isNull(int row, int field) const { return value(row, field).index() == 0; }
    // Typed reads: null gives 0, an empty text, date 0 or false; numbers convert among themselves.
    int asInt(int row, int field) const { return int(asInt64(row, field)); }
    int64_t asInt64(int row, int field) const;
    double asDouble(int row, int field) const { return fieldValueNumber(value(row, field)); }
    QString asText(int row, int field) const { return fieldValueText(value(row, field)); }
    TDateTime asDateTime(int row, int field) const;
    bool asBool(int row, int field) const;
    QByteArray asBytes(int row, int field) const;
    int asInt(int row, const QString &f) const { return asInt(row, requireField(f)); }
    int64_t asInt64(int row, const QString &f) const { return asInt64(row, requireField(f)); }
    double asDouble(int row, const QString &f) const { return asDouble(row, requireField(f)); }
    QString asText(int row, const QString &f) const { return asText(row, requireField(f)); }
    TDateTime asDateTime(int row, const QString &f) const { return asDateTime(row, requireField(f)); }
    bool asBool(int row, const QString &f) const { return asBool(row, requireField(f)); }
    QByteArray asBytes(int row, const QString &f) const { return asBytes(row, requireField(f)); }

    // Removes the rows; the fields stay.
    void clear() { m_values.clear(); }
    // Removes one row (nothing for a row out of range); the rows after it move up.
    void removeRow(int row);
    void reserve(int rows) { m_values.reserve(size_t(rows) * m_fields.size()); }
    // Stable sort on the keys in order (compareFieldValues).
    void sort(const std::vector<SortKey> &keys);
    void sortBy(const QStringList &fields);

private:
    int requireField(const QString &name) const; // throws std::out_of_range when absent

    QString m_name;
    std::vector<Field> m_fields;
    std::vector<FieldValue> m_values;
};
