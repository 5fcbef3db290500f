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
QStringView keyText(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == u' ')
        --n;
    return QStringView(s).left(n);
}

// The slots of a download's distinct keys, found by hash (open addressing); a slot stands
// for one key.
class KeySlots {
public:
    explicit KeySlots(size_t expected)
    {
        size_t n = 16;
        while (n < 2 * expected)
            n *= 2;
        m_entries.resize(n);
        m_mask = n - 1;
    }
    // The slot whose key has this hash and for which equal(slot) holds, or -1.
    template <class Equal>
    long find(size_t hash, Equal equal) const
    {
        for (size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
            const Entry &e = m_entries[i];
            if (e.slot == 0)
                return -1;
            if (e.hash == hash && equal(size_t(e.slot - 1)))
                return long(e.slot - 1);
        }
    }
    // A key that find() did not find.
    void add(size_t hash, size_t slot)
    {
        size_t i = hash & m_mask;
        while (m_entries[i].slot != 0)
            i = (i + 1) & m_mask;
        m_entries[i] = Entry{hash, slot + 1};
    }

private:
    struct Entry {
        size_t hash = 0;
        size_t slot = 0; // slot + 1; 0 is empty
    };
    std::vector<Entry> m_entries;
    size_t m_mask = 0;
};

size_t mix(uint64_t x)
{
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ull;
    x ^= x >> 33;
    return size_t(x);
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
    for (int i = 0; i < m_columns.size(); ++i) {
        m_index.insert(m_columns[i], i);
        m_singleParams.push_back(i);
    }
    for (const QString &k : keyColumns)
        m_key.push_back(column(k));
    m_current.resize(size_t(m_columns.size()));
}

RowWriter::~RowWriter() = default;

int RowWriter::column(const QString &name) const
{
    // Names are mostly written in upper case already: no case conversion for them.
    auto it = m_index.constFind(name);
    if (it != m_index.constEnd())
        return *it;
    it = m_index.constFind(name.toUpper());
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

void RowWriter::bindRow(Statement &q, const std::vector<int> &params, const Cell *row) const
{
    for (size_t i = 0; i < params.size(); ++i) {
        const int p = params[i];
        const Cell &c = row[i];
        switch (c.kind) {
        case Cell::Null: q.setNullAt(p); break;
        case Cell::Number: q.setInt64At(p, c.number); break;
        case Cell::Text: q.setTextAt(p, c.text); break;
        case Cell::Day: q.setDateAt(p, TDateTime::fromDays(c.number)); break;
        case Cell::Instant: q.setTimestampAt(p, TDateTime::fromSeconds(c.number)); break;
        }
    }
}

void RowWriter::add()
{
    if (StoredRows::writeEveryRow()) {
        bindRow(*m_single, m_singleParams, m_current.data());
        m_single->execute();
        ++sent;
        return;
    }
    m_rows.insert(m_rows.end(), m_current.begin(), m_current.end());
}

size_t RowWriter::keyHash(const Cell *row) const
{
    size_t h = 0;
    for (int i : m_key) {
        const Cell &c = row[i];
        const size_t v = c.kind == Cell::Text ? size_t(qHash(keyText(c.text))) : mix(uint64_t(c.number));
        h = mix(h ^ v ^ (size_t(c.kind) << 56));
    }
    return h;
}

bool RowWriter::sameKey(const Cell *a, const Cell *b) const
{
    for (int i : m_key) {
        const Cell &x = a[i], &y = b[i];
        if (x.kind != y.kind)
            return false;
        if (x.kind == Cell::Text ? keyText(x.text) != keyText(y.text) : x.number != y.number)
            return false;
    }
    return true;
}

bool RowWriter::sameValues(const Cell *a, const Cell *b) const
{
    for (size_t i = 0; i < width(); ++i)
        if (!(a[i] == b[i]))
            return false;
    return true;
}

void RowWriter::send(const std::vector<const Cell *> &rows, const std::vector<bool> &isNew)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        const bool insert = isNew[i] && !m_insertSql.isEmpty();
        Statement &q = insert ? insertStatement() : *m_single;
        bindRow(q, insert ? m_insertParams : m_singleParams, rows[i]);
        q.execute();
        ++sent;
    }
}

Statement &RowWriter::insertStatement()
{
    if (!m_insert) {
        m_insert = dm->cachedQuery(m_insertSql);
        // The same parameters as the write statement's, looked up once.
        const QStringList names = m_insert->parameterNames();
        m_insertParams.clear();
        for (const QString &c : m_columns) {
            const int p = int(names.indexOf(c));
            if (p < 0)
                throw DbError(QStringLiteral("Colonna %1 assente nell'inserimento di %2").arg(c, m_table));
            m_insertParams.push_back(p);
        }
    }
    return *m_insert;
}

void RowWriter::write(const QString &ownerColumn, const QString &rangeColumn)
{
    std::vector<Cell> rows;
    rows.swap(m_rows);
    const size_t w = width();
    const size_t count = w ? rows.size() / w : 0;
    if (count == 0)
        return;
    auto row = [&](size_t i) { return rows.data() + i * w; };

    // The download's rows folded by key: the first place of a key keeps its turn (new rows get
    // their keys in that order) and the values that repeated writes of one key leave win: the
    // last ones, or the first ones when the statement never changes a stored key.
    KeySlots keys(count);
    std::vector<size_t> order; // by slot, the row that stands for its key
    for (size_t i = 0; i < count; ++i) {
        const size_t h = keyHash(row(i));
        const long slot = keys.find(h, [&](size_t s) { return sameKey(row(order[s]), row(i)); });
        if (slot < 0) {
            keys.add(h, order.size());
            order.push_back(i);
        } else if (!m_keyOnly) {
            order[size_t(slot)] = i;
        }
    }

    // The scope: one owner (else every row is sent) and the range of the rows' values.
    const int owner = column(ownerColumn), range = column(rangeColumn);
    const Cell ownerValue = row(0)[owner];
    bool oneOwner = ownerValue.kind != Cell::Null;
    const Cell *lo = nullptr, *hi = nullptr;
    bool nullRange = false;
    for (size_t i = 0; i < count; ++i) {
        const Cell *r = row(i);
        oneOwner = oneOwner && r[owner] == ownerValue;
        const Cell &c = r[range];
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

    // What the archive holds under the keys of the download, by slot. A key held by more than
    // one row is always written: the statement sets every row of it.
    enum Held : uint8_t { NotHeld, HeldOnce, HeldSeveral };
    std::vector<Held> held(oneOwner ? order.size() : 0, NotHeld);
    std::vector<Cell> heldValues; // by slot, once a first stored row is found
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
        std::vector<Cell> v(w);
        while (q->next()) {
            for (size_t i = 0; i < w; ++i) {
                Cell &c = v[i];
                if (q->isNull(int(i))) {
                    c = Cell();
                    continue;
                }
                switch (kinds[i]) {
                case Statement::Kind::Integer: c = Cell{Cell::Number, q->asInt64(int(i)), QString()}; break;
                case Statement::Kind::Text: c = Cell{Cell::Text, 0, q->asText(int(i))}; break;
                case Statement::Kind::Date: c = Cell{Cell::Day, q->asDateTime(int(i)).dayNumber(), QString()}; break;
                case Statement::Kind::Timestamp: c = Cell{Cell::Instant, q->asDateTime(int(i)).seconds(), QString()}; break;
                default: c = Cell{Cell::Text, -1, QString()}; break; // never equal to a bound value
                }
            }
            const long slot = keys.find(keyHash(v.data()), [&](size_t s) { return sameKey(row(order[s]), v.data()); });
            if (slot < 0)
                continue;
            if (heldValues.empty())
                heldValues.resize(order.size() * w);
            Cell *stored = heldValues.data() + size_t(slot) * w;
            Held &h = held[size_t(slot)];
            if (h == NotHeld) {
                std::move(v.begin(), v.end(), stored);
                h = HeldOnce;
            } else if (h == HeldOnce && !sameValues(stored, v.data())) {
                h = HeldSeveral;
            }
        }
    }

    std::vector<const Cell *> out;
    std::vector<bool> isNew;
    out.reserve(order.size());
    for (size_t s = 0; s < order.size(); ++s) {
        const Cell *r = row(order[s]);
        const Held h = oneOwner ? held[s] : NotHeld;
        if (h != NotHeld && (m_keyOnly || (h == HeldOnce && sameValues(heldValues.data() + s * w, r))))
            continue;
        out.push_back(r);
        // Only when the stored rows were read is a key known to be missing.
        isNew.push_back(oneOwner && h == NotHeld);
    }
    send(out, isNew);
}
