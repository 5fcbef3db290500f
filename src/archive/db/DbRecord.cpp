/*
 * Holds one table row in memory as a map from column name to value, and writes it back with SQL
 * built from that map. locate loads a row, edit or append opens it for change, setValue fills it,
 * and post sends an UPDATE or INSERT under the caller's transaction, which is left uncommitted.
 * m_saved keeps the last loaded or posted values, which cancel restores and which supply the old
 * key for an UPDATE.
 */
#include "archive/db/DbRecord.h"

#include "archive/db/DbError.h"
#include "archive/db/Statement.h"

#include <QRegularExpression>

namespace {
void bindValue(Statement &q, const QString &name, const DbValue &v)
{
    if (std::holds_alternative<std::monostate>(v))
        q.setNull(name);
    else if (auto i = std::get_if<int64_t>(&v))
        q.setInt64(name, *i);
    else if (auto d = std::get_if<double>(&v))
        q.setDouble(name, *d);
    else if (auto s = std::get_if<QString>(&v))
        q.setText(name, *s);
    else if (auto t = std::get_if<TDateTime>(&v))
        q.setTimestamp(name, *t);
}

DbValue readValue(const Statement &q, int i)
{
    // Null is tested first, so a null number stays distinct from 0. Booleans become integers and
    // scaled numbers become doubles, so bindValue has fewer types to send back.
    if (q.isNull(i))
        return std::monostate{};
    switch (q.columnKind(i)) {
    case Statement::Kind::Integer:
    case Statement::Kind::Boolean:
        return q.asInt64(i);
    case Statement::Kind::Scaled:
    case Statement::Kind::Float:
        return q.asDouble(i);
    case Statement::Kind::Date:
    case Statement::Kind::Timestamp:
    case Statement::Kind::Time:
        return q.asDateTime(i);
    default:
        return q.asText(i);
    }
}
} // namespace

bool DbRecord::isIdentifier(const QString &name)
{
    // Table and column names cannot be bound as parameters and go straight into the SQL text, so
    // quotes, spaces and punctuation must be refused here.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    return re.match(name).hasMatch();
}

DbRecord::DbRecord(Transaction &transaction, const QString &table, const QString &keyColumn)
    : m_tra(transaction), m_table(table.toUpper()), m_key((keyColumn.isEmpty() ? table + QStringLiteral("_ID") : keyColumn).toUpper())
{
    if (!isIdentifier(m_table) || !isIdentifier(m_key))
        throw DbError(QStringLiteral("Nome di tabella o colonna non valido: %1.%2").arg(table, keyColumn));
}

int64_t DbRecord::key() const { return integer(m_key); }

bool DbRecord::locate(int64_t key)
{
    Statement q(m_tra, QStringLiteral("SELECT * FROM %1 WHERE %2 = :K").arg(m_table, m_key));
    q.setInt64(QStringLiteral("K"), key);
    q.execute();
    // When no row has this key, the previous row, its pending changes and the state all stay as
    // they were.
    if (!q.next())
        return false;
    m_values.clear();
    m_columns.clear();
    for (int i = 0; i < q.columnCount(); ++i) {
        m_columns << q.columnName(i);
        m_values[q.columnName(i)] = readValue(q, i);
    }
    m_saved = m_values;
    m_state = State::Browse;
    return true;
}

void DbRecord::edit()
{
    if (m_values.empty())
        throw DbError(QStringLiteral("Nessun record corrente in %1.").arg(m_table));
    if (m_state == State::Browse)
        m_state = State::Edit;
}

void DbRecord::append()
{
    // Kept so that cancel after append returns to the row that was current before.
    m_saved = m_values;
    m_values.clear();
    m_state = State::Insert;
}

void DbRecord::cancel()
{
    m_values = m_saved;
    m_state = State::Browse;
}

void DbRecord::post()
{
    if (m_state == State::Browse)
        return;
    QStringList cols;
    for (const auto &[name, v] : m_values) {
        if (!isIdentifier(name))
            throw DbError(QStringLiteral("Nome di colonna non valido: %1").arg(name));
        // An explicit null key is left out of the INSERT, whereas a key the caller has set is sent
        // as given.
        if (m_state == State::Insert && name == m_key && std::holds_alternative<std::monostate>(v))
            continue; // the trigger gives the key
        cols << name;
    }
    QString sql;
    if (m_state == State::Edit) {
        QStringList sets;
        // Every column in the map is written, changed or not.
        for (const QString &c : cols)
            sets << QStringLiteral("%1 = :%1").arg(c);
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = :OLD_KEY_").arg(m_table, sets.join(QStringLiteral(", ")), m_key);
    } else {
        QStringList params;
        for (const QString &c : cols)
            params << u':' + c;
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
                  .arg(m_table, cols.join(QStringLiteral(", ")), params.join(QStringLiteral(", ")), m_key);
        // With no columns the text above would hold empty parentheses, which is not valid SQL.
        if (cols.isEmpty())
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING %2").arg(m_table, m_key);
    }
    Statement q(m_tra, sql);
    for (const QString &c : cols)
        bindValue(q, c, m_values[c]);
    // The row is found by its key as loaded, so the key itself can be changed: from 5 to 9, the
    // SET part binds 9 and the WHERE part 5.
    if (m_state == State::Edit)
        bindValue(q, QStringLiteral("OLD_KEY_"), m_saved.count(m_key) ? m_saved[m_key] : m_values[m_key]);
    // If this throws, values and state are untouched, so the caller can correct the row and post
    // again, or cancel.
    q.execute();
    if (m_state == State::Insert && q.next())
        m_values[m_key] = q.asInt64(0);
    m_saved = m_values;
    m_state = State::Browse;
}

DbValue DbRecord::value(const QString &column) const
{
    auto it = m_values.find(column.toUpper());
    return it == m_values.end() ? DbValue{} : it->second;
}

QString DbRecord::text(const QString &column) const
{
    const DbValue v = value(column);
    if (auto s = std::get_if<QString>(&v))
        return *s;
    if (auto i = std::get_if<int64_t>(&v))
        return QString::number(*i);
    // Fifteen significant digits print 0.1 as "0.1"; seventeen would show the binary rounding.
    if (auto d = std::get_if<double>(&v))
        return QString::number(*d, 'g', 15);
    if (auto t = std::get_if<TDateTime>(&v))
        return t->toIso();
    return QString();
}

int64_t DbRecord::integer(const QString &column) const
{
    // Doubles lose their fraction (2.9 gives 2). Null, a missing column, a date or text that is
    // not a number all give 0, so 0 alone does not prove a stored zero.
    const DbValue v = value(column);
    if (auto i = std::get_if<int64_t>(&v))
        return *i;
    if (auto d = std::get_if<double>(&v))
        return int64_t(*d);
    if (auto s = std::get_if<QString>(&v))
        return s->trimmed().toLongLong();
    return 0;
}

void DbRecord::setValue(const QString &column, const DbValue &v)
{
    const QString c = column.toUpper();
    if (!isIdentifier(c))
        throw DbError(QStringLiteral("Nome di colonna non valido: %1").arg(column));
    // Setting a value on a browsed row starts the edit by itself, and throws through edit() when
    // no row is loaded.
    if (m_state == State::Browse)
        edit();
    m_values[c] = v;
}
