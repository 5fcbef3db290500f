#pragma once
// One editable row of a table, addressed by its integer key: load it, edit or append, post.
// The table and column names are program constants; the row's values are always bound.

#include "core/TDateTime.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <variant>

class Transaction;

using DbValue = std::variant<std::monostate, int64_t, double, QString, TDateTime>;

class DbRecord {
public:
    enum class State { Browse, Edit, Insert };

    // keyColumn defaults to table + "_ID".
    DbRecord(Transaction &transaction, const QString &table, const QString &keyColumn = QString());

    const QString &table() const { return m_table; }
    const QString &keyColumn() const { return m_key; }
    State state() const { return m_state; }
    bool isEmpty() const { return m_values.empty(); }
    // Key of the current row (0 before one is loaded or posted).
    int64_t key() const;

    // Loads the row with that key (the refresh of the current row); false when there is none.
    bool locate(int64_t key);
    void edit();   // needs a loaded row
    void append(); // a new row, every column null
    void cancel(); // back to the values last loaded or posted
    // Writes the row (update or insert) in the transaction; throws DbError. Stays in its state
    // when the engine refuses it.
    void post();

    DbValue value(const QString &column) const;
    QString text(const QString &column) const;
    int64_t integer(const QString &column) const;
    void setValue(const QString &column, const DbValue &v);

    // A name the layer accepts as a program constant (letters, digits, _ and $).
    static bool isIdentifier(const QString &name);

private:
    Transaction &m_tra;
    QString m_table, m_key;
    State m_state = State::Browse;
    std::map<QString, DbValue> m_values, m_saved;
    QStringList m_columns; // in table order
};
