// Detail rows of a download sent only when new or changed.

#include "storage/StoredRows.h"

#include "archive/Tdm.h"
#include "archive/db/DbError.h"
#include "archive/db/Statement.h"

#include <QRegularExpression>

namespace {
bool everyRow = false;
uint64_t sent = 0;

// Firebird compares text padded with blanks: "AB" and "AB " are the same key.
QString keyText(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == u' ')
        --n;
    return n == s.size() ? s : s.left(n);
}
} // namespace

namespace StoredRows {
void setWriteEveryRow(bool on) { everyRow = on; }
bool writeEveryRow() { return everyRow; }
uint64_t rowsSent() { return sent; }
} // namespace StoredRows

RowWriter::RowWriter(const QString &table, const QString &writeSql, const QStringList &keyColumns, bool keyOnly)
    : m_table(table), m_writeSql(writeSql), m_keyOnly(keyOnly)
{
    m_single = dm->cachedQuery(writeSql);
    // A row whose key the archive does not hold is inserted: what the update or insert would
    // do, without looking for the key again.
    static const QRegularExpression upsert(QStringLiteral("^\\s*UPDATE\\s+OR\\s+INSERT\\s+(INTO\\s.*\\))\\s*MATCHING\\s*\\([^)]*\\)\\s*$"),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = upsert.match(writeSql);
    if (m.hasMatch())
        m_insertSql = QStringLiteral("INSERT ") + m.captured(1);
    m_columns = m_single->parameterNames();
    for (int i = 0; i < m_columns.size(); ++i)
        m_index.insert(m_columns[i], i);
    for (const QString &k : keyColumns)
        m_key.push_back(column(k));
    m_current.resize(size_t(m_columns.size()));
}

RowWriter::~RowWriter() = default;

int RowWriter::column(const QString &name) const
{
    const auto it = m_index.constFind(name.toUpper());
    if (it == m_index.constEnd())
        throw DbError(QStringLiteral("Colonna sconosciuta per %1: %2").arg(m_table, name));
    return *it;
}

RowWriter &RowWriter::setNull(const QString &name)
{
    cell(name) = Cell();
    return *this;
}

RowWriter &RowWriter::setInt64(const QString &name, int64_t value)
{
    cell(name) = Cell{Cell::Number, value, QString()};
    return *this;
}

RowWriter &RowWriter::setText(const QString &name, const QString &value)
{
    cell(name) = Cell{Cell::Text, 0, value};
    return *this;
}

RowWriter &RowWriter::setDate(const QString &name, TDateTime value)
{
    cell(name) = Cell{Cell::Day, value.dayNumber(), QString()};
    return *this;
}

RowWriter &RowWriter::setTimestamp(const QString &name, TDateTime value)
{
    cell(name) = Cell{Cell::Instant, value.seconds(), QString()};
    return *this;
}

void RowWriter::bindRow(Statement &q, const std::vector<Cell> &row) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        const QString &name = m_columns[i];
        const Cell &c = row[size_t(i)];
        switch (c.kind) {
        case Cell::Null: q.setNull(name); break;
        case Cell::Number: q.setInt64(name, c.number); break;
        case Cell::Text: q.setText(name, c.text); break;
        case Cell::Day: q.setDate(name, TDateTime::fromDays(c.number)); break;
        case Cell::Instant: q.setTimestamp(name, TDateTime::fromSeconds(c.number)); break;
        }
    }
}

void RowWriter::add()
{
    if (StoredRows::writeEveryRow()) {
        bindRow(*m_single, m_current);
        m_single->execute();
        ++sent;
        return;
    }
    m_rows.push_back(m_current);
}

QString RowWriter::keyOf(const std::vector<Cell> &row) const
{
    QString k;
    for (int i : m_key) {
        const Cell &c = row[size_t(i)];
        k += QChar(u'0' + c.kind);
        if (c.kind == Cell::Text)
            k += keyText(c.text);
        else if (c.kind != Cell::Null)
            k += QString::number(c.number);
        k += QChar(0x1F);
    }
    return k;
}

void RowWriter::send(const std::vector<const std::vector<Cell> *> &rows, const std::vector<bool> &isNew)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        Statement &q = isNew[i] && !m_insertSql.isEmpty() ? insertStatement() : *m_single;
        bindRow(q, *rows[i]);
        q.execute();
        ++sent;
    }
}

Statement &RowWriter::insertStatement()
{
    if (!m_insert)
        m_insert = dm->cachedQuery(m_insertSql);
    return *m_insert;
}

void RowWriter::write(const QString &ownerColumn, const QString &rangeColumn)
{
    std::vector<std::vector<Cell>> rows;
    rows.swap(m_rows);
    if (rows.empty())
        return;

    // The download's rows folded by key: the first place of a key keeps its turn (new rows get
    // their keys in that order) and the values that repeated writes of one key leave win: the
    // last ones, or the first ones when the statement never changes a stored key.
    QHash<QString, size_t> place;
    std::vector<size_t> order;
    place.reserve(qsizetype(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        const QString k = keyOf(rows[i]);
        const auto it = place.constFind(k);
        if (it == place.constEnd()) {
            place.insert(k, order.size());
            order.push_back(i);
        } else if (!m_keyOnly) {
            order[*it] = i;
        }
    }

    // The scope: one owner (else every row is sent) and the range of the rows' values.
    const int owner = column(ownerColumn), range = column(rangeColumn);
    const Cell ownerValue = rows.front()[size_t(owner)];
    bool oneOwner = ownerValue.kind != Cell::Null;
    const Cell *lo = nullptr, *hi = nullptr;
    bool nullRange = false;
    for (const auto &r : rows) {
        oneOwner = oneOwner && r[size_t(owner)] == ownerValue;
        const Cell &c = r[size_t(range)];
        if (c.kind == Cell::Null) {
            nullRange = true;
            continue;
        }
        if (!lo) {
            lo = hi = &c;
            continue;
        }
        if (c.kind != lo->kind) { // mixed kinds cannot be ranged: compare nothing
            oneOwner = false;
            continue;
        }
        if (c.kind == Cell::Text ? c.text < lo->text : c.number < lo->number)
            lo = &c;
        if (c.kind == Cell::Text ? c.text > hi->text : c.number > hi->number)
            hi = &c;
    }

    // What the archive holds under the keys of the download. A key held by more than one row
    // is always written: the statement sets every row of it.
    struct Held {
        std::vector<Cell> values;
        bool several = false;
    };
    QHash<QString, Held> held;
    if (oneOwner) {
        QString where = QStringLiteral("%1 = :OWNER_VALUE").arg(m_columns[owner]);
        if (lo)
            where += QStringLiteral(" AND (%1 BETWEEN :RANGE_LO AND :RANGE_HI%2)")
                         .arg(m_columns[range], nullRange ? QStringLiteral(" OR %1 IS NULL").arg(m_columns[range]) : QString());
        else
            where += QStringLiteral(" AND %1 IS NULL").arg(m_columns[range]);
        auto q = dm->cachedQuery(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(m_columns.join(QStringLiteral(", ")), m_table, where));
        auto bindCell = [&](const QString &name, const Cell &c) {
            switch (c.kind) {
            case Cell::Null: q->setNull(name); break;
            case Cell::Number: q->setInt64(name, c.number); break;
            case Cell::Text: q->setText(name, c.text); break;
            case Cell::Day: q->setDate(name, TDateTime::fromDays(c.number)); break;
            case Cell::Instant: q->setTimestamp(name, TDateTime::fromSeconds(c.number)); break;
            }
        };
        bindCell(QStringLiteral("OWNER_VALUE"), ownerValue);
        if (lo) {
            bindCell(QStringLiteral("RANGE_LO"), *lo);
            bindCell(QStringLiteral("RANGE_HI"), *hi);
        }
        q->execute();
        std::vector<Statement::Kind> kinds;
        for (int i = 0; i < q->columnCount(); ++i)
            kinds.push_back(q->columnKind(i));
        held.reserve(qsizetype(rows.size()));
        while (q->next()) {
            std::vector<Cell> v(size_t(m_columns.size()));
            for (int i = 0; i < int(v.size()); ++i) {
                if (q->isNull(i))
                    continue;
                Cell &c = v[size_t(i)];
                switch (kinds[size_t(i)]) {
                case Statement::Kind::Integer: c = Cell{Cell::Number, q->asInt64(i), QString()}; break;
                case Statement::Kind::Text: c = Cell{Cell::Text, 0, q->asText(i)}; break;
                case Statement::Kind::Date: c = Cell{Cell::Day, q->asDateTime(i).dayNumber(), QString()}; break;
                case Statement::Kind::Timestamp: c = Cell{Cell::Instant, q->asDateTime(i).seconds(), QString()}; break;
                default: c = Cell{Cell::Text, -1, QString()}; break; // never equal to a bound value
                }
            }
            const QString k = keyOf(v);
            if (!place.contains(k))
                continue;
            auto it = held.find(k);
            if (it == held.end())
                held.insert(k, Held{std::move(v), false});
            else
                it->several = it->several || it->values != v;
        }
    }

    std::vector<const std::vector<Cell> *> out;
    std::vector<bool> isNew;
    out.reserve(order.size());
    for (size_t i : order) {
        const auto it = held.constFind(keyOf(rows[i]));
        if (it != held.constEnd() && (m_keyOnly || (!it->several && it->values == rows[i])))
            continue;
        out.push_back(&rows[i]);
        // Only when the stored rows were read is a key known to be missing.
        isNew.push_back(oneOwner && it == held.constEnd());
    }
    send(out, isNew);
}
