#pragma once
// What a report reads: a read-only cursor over rows of named fields. In-memory tables, archive
// queries and the speed chart's array all stand behind it.

#include "archive/db/Statement.h"
#include "core/MemTable.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>


class ReportDataset {
public:
    virtual ~ReportDataset() = default;
    virtual int fieldCount() const = 0;
    virtual QString fieldName(int index) const = 0;
    // Case-insensitive; -1 when absent.
    virtual int fieldIndex(const QString &name) const;
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    // The value of a field of the current row; null at the end.
    virtual FieldValue value(int field) const = 0;
};

// A cursor over a table the caller keeps alive while reports read it.
class MemTableDataset : public ReportDataset {
public:
    explicit MemTableDataset(const MemTable &table) : m_table(table) {}
    int fieldCount() const override { return m_table.fieldCount(); }
    QString fieldName(int index) const override { return m_table.field(index).name; }
    int fieldIndex(const QString &name) const override { return m_table.fieldIndex(name); }
    void first() override { m_row = 0; }
    void next() override { ++m_row; }
    bool eof() const override { return m_row >= m_table.rowCount(); }
    FieldValue value(int field) const override { return eof() ? FieldValue() : m_table.value(m_row, field); }

private:
    const MemTable &m_table;
    int m_row = 0;
};

// A cursor that keeps its own table: for a table made only for one report, which then lives as
// long as the engine holds the dataset (until the next report binds its own).
struct OwnedTableHolder {
    MemTable table;
};
class OwnedTableDataset : private OwnedTableHolder, public MemTableDataset {
public:
    explicit OwnedTableDataset(MemTable t) : OwnedTableHolder{std::move(t)}, MemTableDataset(table) {}
    const MemTable &rows() const { return table; }
};

// A copy of every row of another dataset, made when a report must outlive the tables it was
// prepared over (a streamed report of several subjects whose builder refills the same tables).
class RowsDataset : public ReportDataset {
public:
    explicit RowsDataset(ReportDataset &from);
    int fieldCount() const override { return int(m_names.size()); }
    QString fieldName(int index) const override { return m_names.value(index); }
    void first() override { m_row = 0; }
    void next() override { ++m_row; }
    bool eof() const override { return m_row >= rowCount(); }
    FieldValue value(int field) const override;

private:
    int rowCount() const { return m_names.isEmpty() ? 0 : int(m_values.size() / size_t(m_names.size())); }
    QStringList m_names;
    std::vector<FieldValue> m_values; // row after row
    int m_row = 0;
};

// The rows of an archive query, read once into a table of its own: column kinds give the field
// types (scaled numbers become doubles, dates and timestamps date-times, blobs image bytes).
class QueryDataset : public ReportDataset {
public:
    // Runs the statement (parameters already bound) and reads every row; throws DbError.
    QueryDataset(Statement &query, const QString &name);
    const MemTable &table() const { return m_table; }
    int fieldCount() const override { return m_cursor.fieldCount(); }
    QString fieldName(int index) const override { return m_cursor.fieldName(index); }
    int fieldIndex(const QString &name) const override { return m_cursor.fieldIndex(name); }
    void first() override { m_cursor.first(); }
    void next() override { m_cursor.next(); }
    bool eof() const override { return m_cursor.eof(); }
    FieldValue value(int field) const override { return m_cursor.value(field); }

private:
    MemTable m_table;
    MemTableDataset m_cursor{m_table};
};

// Reads a query's rows into a table: the fields follow the columns.
MemTable readQuery(Statement &query, const QString &name);
// The field type a column of that kind is read into, and the value of a column of the current row.
MemTable::Type typeOfColumn(Statement::Kind kind);
FieldValue columnValue(const Statement &q, int column, MemTable::Type type);

// The speed chart's array ("frxUChart"): one value per position, position 0 at start and
// each position unitSeconds later (60 for a chart of minutes, 1 for one of seconds).
// Fields VALX (the position), VALY (the value) and HHMM (the axis label): over more than a day,
// the day of the month at each midnight; for a chart of seconds shorter than an hour,
// "hh:nn" at each whole minute; otherwise "hh:00" at each whole hour; empty elsewhere.
// With a clock, start is an instant (UTC) and the labels read the time the clock shows for each
// position (local time, which a change of the clock moves by an hour).
class LineChartDataset : public ReportDataset {
public:
    using Clock = std::function<TDateTime(TDateTime)>;
    LineChartDataset(std::vector<int> values, TDateTime start, int unitSeconds = 60, Clock clock = {});
    int fieldCount() const override { return 3; }
    QString fieldName(int index) const override;
    void first() override { m_pos = 0; }
    void next() override { ++m_pos; }
    bool eof() const override { return m_pos >= int(m_values.size()); }
    FieldValue value(int field) const override;
    QString label(int pos) const;

private:
    std::vector<int> m_values;
    TDateTime m_start;
    int m_unit;
    Clock m_clock;
    int m_pos = 0;
};
