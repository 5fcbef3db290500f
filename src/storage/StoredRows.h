#pragma once
// The rows one download writes into one detail table, sent only when they are new or changed.
//
// A storage step fills the writer as it would fill its one-row write statement (an update or
// insert matching the table's natural key, or a procedure call): set the values, then add()
// the row. write() then reads, with one query, the rows the archive holds for the download's
// owner and time range, compares them in memory and sends only the rows whose key is not
// stored (inserted) or whose values differ (through the write statement). The rows are the
// same, with the same values and keys, as when every row goes through the write statement:
// rows unchanged are the only ones left out, and rows are sent in the order they were added,
// so new rows get their keys in the same order.
//
// Rows are not sent several per statement (EXECUTE BLOCK): preparing such a block costs the
// engine as much as running its statements one by one some forty times over, and even kept
// prepared, a block of 32 inserts ran no faster than its 32 inserts one by one (the engine's
// work is the insert itself, not the call).

#include "archive/db/StatementCache.h"
#include "core/TDateTime.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

class Statement;

namespace StoredRows {

// Every row through the one-row statement, none compared: the way imports stored rows before.
// A switch for the tests that compare both ways.
void setWriteEveryRow(bool on);
bool writeEveryRow();
// Rows sent to the archive by writers since the program started (tests and benchmarks).
uint64_t rowsSent();

} // namespace StoredRows

class RowWriter {
public:
    // A value as bound to a parameter and as read back from its column.
    struct Cell {
        enum Kind : uint8_t { Null, Number, Text, Day, Instant };
        Kind kind = Null;
        int64_t number = 0; // Number, Day (day number), Instant (seconds)
        QString text;
        bool operator==(const Cell &o) const { return kind == o.kind && number == o.number && text == o.text; }
    };

    // table: where the rows go. writeSql: the one-row statement, whose :NAME parameters are the
    // table's columns. keyColumns: the columns the statement matches on. keyOnly: a stored row
    // with the key is left as it is by the statement (a procedure that inserts only), so its
    // values are not compared.
    RowWriter(const QString &table, const QString &writeSql, const QStringList &keyColumns, bool keyOnly = false);
    ~RowWriter();
    RowWriter(const RowWriter &) = delete;
    RowWriter &operator=(const RowWriter &) = delete;

    // Values of the next row; like a statement's parameters they stay set for the rows after.
    RowWriter &setNull(const QString &name);
    RowWriter &setInt(const QString &name, int value) { return setInt64(name, value); }
    RowWriter &setInt64(const QString &name, int64_t value);
    RowWriter &setText(const QString &name, const QString &value);
    RowWriter &setDate(const QString &name, TDateTime value);      // the day of value
    RowWriter &setTimestamp(const QString &name, TDateTime value); // whole seconds
    // The same by column (column() of its name), for the loops over many rows.
    int column(const QString &name) const;
    RowWriter &setInt64(int column, int64_t value) { return set(column, Cell{Cell::Number, value, QString()}); }
    RowWriter &setText(int column, const QString &value) { return set(column, Cell{Cell::Text, 0, value}); }
    RowWriter &setTimestamp(int column, TDateTime value) { return set(column, Cell{Cell::Instant, value.seconds(), QString()}); }
    RowWriter &setDate(int column, TDateTime value) { return set(column, Cell{Cell::Day, value.dayNumber(), QString()}); }
    // Takes the row as it is set now; with StoredRows::writeEveryRow() it is written at once.
    void add();
    // Room for this many rows before the next write (a hint).
    void reserve(size_t rows) { m_rows.reserve(rows * width()); }

    // Writes the rows added since the last write. The stored rows compared are those whose
    // ownerColumn equals the rows' value of it and whose rangeColumn lies between the rows'
    // smallest and largest value of it (or is null when a row's is). Both should be key
    // columns, so that every stored row a key could match is read; otherwise they must be
    // columns the same statement always writes together with the key.
    void write(const QString &ownerColumn, const QString &rangeColumn);

private:
    RowWriter &set(int column, Cell value)
    {
        m_current.at(size_t(column)) = std::move(value);
        return *this;
    }
    Cell &cell(const QString &name) { return m_current[size_t(column(name))]; }
    size_t width() const { return m_current.size(); }
    // The key as the archive compares it: a hash of the key columns, and their equality.
    size_t keyHash(const Cell *row) const;
    bool sameKey(const Cell *a, const Cell *b) const;
    bool sameValues(const Cell *a, const Cell *b) const;
    // The row's cells into q; params: the statement's parameter of each column.
    void bindRow(Statement &q, const std::vector<int> &params, const Cell *row) const;
    void send(const std::vector<const Cell *> &rows, const std::vector<bool> &isNew);
    Statement &insertStatement();

    QString m_table, m_writeSql, m_insertSql;
    QStringList m_columns;   // parameters of the write statement, upper case
    std::vector<int> m_key;  // indexes of the key columns
    bool m_keyOnly;
    QHash<QString, int> m_index;
    std::vector<Cell> m_current;
    std::vector<Cell> m_rows; // the rows added, one after the other, width() cells each
    CachedStatement m_single, m_insert;
    std::vector<int> m_singleParams, m_insertParams;
};
