/*
 * Runs one SQL statement with named parameters through the Firebird OO API. The constructor turns
 * the names into '?' markers, prepares the text and reads the layout of the input and output
 * messages, two byte buffers the engine reads and fills. The set methods write values and null
 * flags into the input buffer; execute or open hands it over, next brings a row into the output
 * buffer, and the as methods convert fields from there. A cursor belongs to the transaction it was
 * opened under, so running again or changing transaction closes it first, while bound values stay
 * until overwritten or cleared.
 */
#include "archive/db/Statement.h"

#include "archive/db/Database.h"
#include "archive/db/DbError.h"
#include "archive/db/FbApi.h"
#include "archive/db/Transaction.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace Firebird;

namespace {
// ISC_DATE counts days from 1858-11-17; TDateTime from 1899-12-30.
constexpr int64_t IscDateOffset = 15018;
constexpr int IscTimeUnits = 10000; // ISC_TIME: 1/10000 s
// asBlob throws beyond this size rather than let one column fill memory.
constexpr qsizetype MaxBlobBytes = 256 * 1024 * 1024;
// Character set ids as the engine reports them. They matter because a field's length is in bytes:
// a UTF8 column reserves 4 per character, a UNICODE_FSS one 3.
constexpr unsigned CharsetUnicodeFss = 3;
constexpr unsigned CharsetUtf8 = 4;

bool identStart(QChar c) { return c.isLetter() || c == u'_'; }
bool identPart(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

// Replaces each :NAME outside literals, quoted names and comments by '?', recording the
// positions of every name.
QString mapNamedParameters(const QString &sql, std::vector<QString> &order)
{
    // Scans left to right, copying each stretch unchanged except for a parameter. "A = :id OR B =
    // :ID" becomes "A = ? OR B = ?" with order {ID, ID}: one entry per marker, repeats included,
    // so an index in order is also the marker's position in the input message.
    QString out;
    out.reserve(sql.size());
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            qsizetype j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) { // doubled quote inside
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // Steps past the closing quote; a literal left open runs to the end of the text and is
            // left for the engine to refuse.
            j = std::min(j + 1, n);
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            // The line break is not part of the copied comment; the next pass copies it as an
            // ordinary character, so the code after it stays on its own line.
            qsizetype j = sql.indexOf(u'\n', i);
            j = j < 0 ? n : j;
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            qsizetype j = sql.indexOf(QStringLiteral("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == u':' && i + 1 < n && identStart(sql[i + 1])) {
            qsizetype j = i + 1;
            while (j < n && identPart(sql[j]))
                ++j;
            // Stored in upper case, which makes :id and :ID the same parameter. A colon not
            // followed by a letter or underscore is no parameter and is copied as it is.
            order.push_back(sql.mid(i + 1, j - i - 1).toUpper());
            out += u'?';
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// Gives 1 for zero or a negative exponent. Up to 18 the result fits an int64_t; 10^19 would not.
int64_t pow10(int e)
{
    int64_t r = 1;
    while (e-- > 0)
        r *= 10;
    return r;
}

// The stored value of an integer column (SMALLINT, INTEGER, BIGINT), scale not applied.
int64_t rawInteger(unsigned type, const unsigned char *p)
{
    // memcpy rather than a pointer cast, since the message buffer is plain bytes. Any type other
    // than the two tested is read as eight bytes, so callers pass integer types only.
    if (type == SQL_SHORT) {
        int16_t x;
        std::memcpy(&x, p, sizeof x);
        return x;
    }
    if (type == SQL_LONG) {
        int32_t x;
        std::memcpy(&x, p, sizeof x);
        return x;
    }
    int64_t x;
    std::memcpy(&x, p, sizeof x);
    return x;
}

// Copies the layout of a message into plain fields, so binding and reading need no engine call per
// value. Input fields go without names: they are reached through the positions kept in m_params.
std::vector<Statement::Field> describe(IMessageMetadata *meta, bool withNames)
{
    FbStatus st;
    std::vector<Statement::Field> fields;
    const unsigned count = meta->getCount(st.w());
    st.check("metadata");
    fields.resize(count);
    for (unsigned i = 0; i < count; ++i) {
        Statement::Field &f = fields[i];
        // The lowest bit of the engine's type code marks a nullable field. It is masked off so
        // that the switches on the SQL_ constants match nullable and non-nullable columns alike.
        f.type = meta->getType(st.w(), i) & ~1u;
        f.offset = meta->getOffset(st.w(), i);
        f.nullOffset = meta->getNullOffset(st.w(), i);
        f.length = meta->getLength(st.w(), i);
        f.charSet = meta->getCharSet(st.w(), i);
        f.scale = meta->getScale(st.w(), i);
        f.subType = meta->getSubType(st.w(), i);
        if (withNames)
            f.name = QString::fromUtf8(meta->getAlias(st.w(), i)).trimmed().toUpper();
        st.check("metadata");
    }
    return fields;
}
} // namespace

Statement::Statement(Transaction &transaction, const QString &sql) : m_tra(&transaction), m_sql(sql)
{
    // Groups the markers by name: the order {ID, NAME, ID} gives ID the positions {0, 2} and NAME
    // {1}. Setting ID once then fills both places in the message.
    std::vector<QString> order;
    const QByteArray text = mapNamedParameters(sql, order).toUtf8();
    for (unsigned pos = 0; pos < order.size(); ++pos) {
        const int k = findParam(order[pos]);
        if (k >= 0)
            m_params[k].positions.push_back(pos);
        else
            m_params.push_back({order[pos], {pos}});
    }
    IAttachment *att = m_tra->database().handle();
    if (!att)
        throw DbError(QStringLiteral("Archivio non aperto."));
    // Remembered so that setTransaction can refuse a transaction of another attachment, where this
    // prepared handle means nothing.
    m_att = att;
    FbStatus st;
    // The 3 is the SQL dialect, matching the archives. The byte length is passed along, so the
    // engine does not look for a terminator.
    m_stmt = att->prepare(st.w(), m_tra->handle(), text.size(), text.constData(), 3, IStatement::PREPARE_PREFETCH_METADATA);
    if (st.w()->getState() & IStatus::STATE_ERRORS)
        throw DbError::fromStatus(st.w(), sql);
    // The destructor does not run for an object whose constructor throws, so the statement and the
    // input metadata are released by hand before the error goes on.
    try {
        fetchMetadata();
    } catch (...) {
        m_stmt->release();
        if (m_inMeta)
            m_inMeta->release();
        throw;
    }
}

void Statement::fetchMetadata()
{
    FbStatus st;
    const unsigned type = m_stmt->getType(st.w());
    st.check("statement type");
    // Decides how execute runs the statement: these two types need a cursor, while the others run
    // in one call and may leave one row of output values.
    m_select = type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;

    // Input message: the engine's own description, with fixed-length text turned into
    // variable-length text so every text value is bound the same way.
    FbRef<IMessageMetadata> declared(m_stmt->getInputMetadata(st.w()));
    st.check("input metadata");
    FbRef<IMetadataBuilder> builder(declared->getBuilder(st.w()));
    st.check("input metadata");
    const unsigned count = declared->getCount(st.w());
    for (unsigned i = 0; i < count; ++i) {
        if ((declared->getType(st.w(), i) & ~1u) == SQL_TEXT)
            builder->setType(st.w(), i, SQL_VARYING);
    }
    st.check("input metadata");
    // Changing a type moves the offsets, so the layout is read from the rebuilt metadata and not
    // from the declared one. The same object goes to the engine with each run, to tell it how the
    // buffer is laid out.
    m_inMeta = builder->getMetadata(st.w());
    st.check("input metadata");
    m_in = describe(m_inMeta, false);
    m_inBuf.assign(m_inMeta->getMessageLength(st.w()), 0);
    // Each marker must have come from a name. "A = ? AND B = :B" has one named position but two
    // inputs, and the positions in m_params would then point at the wrong fields.
    size_t named = 0;
    for (const Param &p : m_params)
        named += p.positions.size();
    if (named != count) // e.g. '?' markers mixed with names
        throw DbError(QStringLiteral("I parametri dell'istruzione non corrispondono: %1").arg(m_sql));
    // The buffer starts as zeros, and a zero flag means "not null". Without this, a parameter
    // nobody set would go out as 0 or empty text instead of null.
    clearParameters();

    m_outMeta = m_stmt->getOutputMetadata(st.w());
    st.check("output metadata");
    m_out = describe(m_outMeta, true);
    m_outBuf.assign(m_outMeta->getMessageLength(st.w()), 0);
    // When two columns share a name, the first keeps it; the later one can be reached by index.
    for (int i = 0; i < int(m_out.size()); ++i) {
        if (!m_columns.contains(m_out[i].name))
            m_columns.insert(m_out[i].name, i);
    }
}

Statement::~Statement()
{
    // The cursor goes before the statement it was opened from.
    close();
    if (m_stmt) {
        FbStatus st;
        // A successful free also gives up the reference, so release is called just for the failed
        // case; doing both would release twice.
        m_stmt->free(st.w());
        if (st.w()->getState() & IStatus::STATE_ERRORS)
            m_stmt->release();
    }
    if (m_inMeta)
        m_inMeta->release();
    if (m_outMeta)
        m_outMeta->release();
}

void Statement::setTransaction(Transaction &transaction)
{
    // Tested before anything changes: a refused transaction leaves the statement with its old one
    // and its cursor still open.
    if (transaction.database().handle() != m_att)
        throw DbError(QStringLiteral("Transazione di un altro archivio per l'istruzione: %1").arg(m_sql));
    // An open cursor lives in the old transaction and can't be carried over. The prepared
    // statement and the plain values already bound remain usable.
    close();
    m_tra = &transaction;
}

QStringList Statement::parameterNames() const
{
    QStringList l;
    for (const Param &p : m_params)
        l << p.name;
    return l;
}

int Statement::findParam(const QString &name) const
{
    // Names are stored in upper case, so a lookup in upper case ends in this exact pass; the
    // slower pass below serves other spellings. Gives -1 when neither finds the name.
    for (size_t i = 0; i < m_params.size(); ++i) {
        if (m_params[i].name == name)
            return int(i);
    }
    for (size_t i = 0; i < m_params.size(); ++i) {
        if (m_params[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

const Statement::Param &Statement::param(const QString &name) const
{
    const int k = findParam(name);
    if (k < 0)
        throw DbError(QStringLiteral("Parametro %1 assente nell'istruzione: %2").arg(name, m_sql));
    return m_params[k];
}

void Statement::clearParameters()
{
    // Sets flags only; old values stay in the buffer, where the engine ignores them as long as the
    // flag says null.
    for (const Field &f : m_in)
        setNullFlag(f, true);
}

void Statement::setNullFlag(const Field &f, bool null)
{
    // The engine's null indicator is a 16-bit value: -1 for null, 0 for a value present.
    const short flag = null ? -1 : 0;
    std::memcpy(m_inBuf.data() + f.nullOffset, &flag, sizeof flag);
}

void Statement::typeMismatch(const QString &name, const char *what) const
{
    // Does not return, so the write methods that call it never reach the line that marks the field
    // as filled.
    throw DbError(QStringLiteral("Tipo di valore non adatto al parametro %1 (%2).").arg(name, QLatin1String(what)));
}

const Statement::Param &Statement::paramAt(int index) const
{
    // The index counts distinct names in order of first appearance, not markers: with :A, :B, :A
    // the valid indexes are 0 and 1.
    if (index < 0 || index >= int(m_params.size()))
        throw DbError(QStringLiteral("Parametro %1 assente nell'istruzione: %2").arg(index).arg(m_sql));
    return m_params[size_t(index)];
}

// param returns a reference to an element of m_params, so subtracting the start of the vector
// gives its index. The named setters below rely on the same step and share the code of the indexed
// ones.
Statement &Statement::setNull(const QString &name) { return setNullAt(int(&param(name) - m_params.data())); }
Statement &Statement::setInt64(const QString &name, int64_t value)
{
    return setInt64At(int(&param(name) - m_params.data()), value);
}
Statement &Statement::setText(const QString &name, const QString &value)
{
    return setTextAt(int(&param(name) - m_params.data()), value);
}
Statement &Statement::setDate(const QString &name, TDateTime value)
{
    return setDateAt(int(&param(name) - m_params.data()), value);
}
Statement &Statement::setTimestamp(const QString &name, TDateTime value)
{
    return setTimestampAt(int(&param(name) - m_params.data()), value);
}

Statement &Statement::setDouble(const QString &name, double value)
{
    for (unsigned pos : param(name).positions)
        writeDouble(m_in[pos], value, name);
    return *this;
}

Statement &Statement::setNullAt(int index)
{
    for (unsigned pos : paramAt(index).positions)
        setNullFlag(m_in[pos], true);
    return *this;
}

Statement &Statement::setInt64At(int index, int64_t value)
{
    const Param &p = paramAt(index);
    for (unsigned pos : p.positions)
        writeInt(m_in[pos], value, p.name);
    return *this;
}

Statement &Statement::setTextAt(int index, QStringView value)
{
    const Param &p = paramAt(index);
    // Most texts bound are short ASCII (keys, card numbers): written straight into the message.
    bool written = true;
    // Stops trying at the first position that can't take the fast path, for instance an INTEGER
    // column using the same name as a VARCHAR one. The slow path below then writes every position,
    // including those already done.
    for (unsigned pos : p.positions)
        written = written && writeAsciiText(m_in[pos], value);
    if (written)
        return *this;
    const QByteArray utf8 = value.toUtf8();
    for (unsigned pos : p.positions)
        writeText(m_in[pos], utf8, p.name);
    return *this;
}

Statement &Statement::setDateAt(int index, TDateTime value)
{
    const Param &p = paramAt(index);
    for (unsigned pos : p.positions)
        writeTime(m_in[pos], value, true, p.name);
    return *this;
}

Statement &Statement::setTimestampAt(int index, TDateTime value)
{
    const Param &p = paramAt(index);
    for (unsigned pos : p.positions)
        writeTime(m_in[pos], value, false, p.name);
    return *this;
}

Statement &Statement::setBlob(const QString &name, const QByteArray &value)
{
    const Param &p = param(name);
    for (unsigned pos : p.positions) {
        // The bytes reach a blob unchanged. For any other column type they are taken as UTF-8
        // text, with the length checks and number parsing of writeText.
        if (m_in[pos].type == SQL_BLOB)
            writeBlob(m_in[pos], value);
        else
            writeText(m_in[pos], value, name);
    }
    return *this;
}

void Statement::writeInt(const Field &f, int64_t v, const QString &name)
{
    // Applies the column's scale, then checks the range of its storage. For a SMALLINT with scale
    // -2, 12 is stored as 1200, while 400 would be 40000, above 32767, and throws ArithExcept.
    auto scaled = [&](int64_t lo, int64_t hi) -> int64_t {
        int64_t r = v;
        if (f.scale < 0) {
            const int64_t m = pow10(-f.scale);
            if (r > std::numeric_limits<int64_t>::max() / m || r < std::numeric_limits<int64_t>::min() / m)
                r = lo - 1;
            else
                r *= m;
        }
        if (r < lo || r > hi)
            throw DbError(QStringLiteral("Valore %1 fuori intervallo per il parametro %2.").arg(v).arg(name),
                          {DbError::ArithExcept});
        return r;
    };
    switch (f.type) {
    case SQL_SHORT: {
        const int16_t x = int16_t(scaled(INT16_MIN, INT16_MAX));
        std::memcpy(in(f), &x, sizeof x);
        break;
    }
    case SQL_LONG: {
        const int32_t x = int32_t(scaled(INT32_MIN, INT32_MAX));
        std::memcpy(in(f), &x, sizeof x);
        break;
    }
    case SQL_INT64: {
        const int64_t x = scaled(std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
        std::memcpy(in(f), &x, sizeof x);
        break;
    }
    case SQL_FLOAT:
    case SQL_DOUBLE:
        // writeDouble clears the null flag itself, hence the return; the text case below works the
        // same way.
        writeDouble(f, double(v), name);
        return;
    case SQL_BOOLEAN: {
        const unsigned char b = v != 0;
        std::memcpy(in(f), &b, 1);
        break;
    }
    case SQL_VARYING:
        writeText(f, QByteArray::number(qlonglong(v)), name);
        return;
    default:
        typeMismatch(name, "intero");
    }
    // Reached only after the value is in place, so a value refused on the way leaves the field's
    // earlier content and flag as they were.
    setNullFlag(f, false);
}

void Statement::writeDouble(const Field &f, double v, const QString &name)
{
    switch (f.type) {
    case SQL_FLOAT: {
        const float x = float(v);
        std::memcpy(in(f), &x, sizeof x);
        break;
    }
    case SQL_DOUBLE:
        std::memcpy(in(f), &v, sizeof v);
        break;
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        // NaN and infinity have no integer form, and converting them would be undefined.
        if (!std::isfinite(v))
            typeMismatch(name, "numero");
        // Rounds to the column's last decimal, halves away from zero: with scale -2, 1.239 becomes
        // 123.9 and is stored as 124, that is 1.24.
        const double r = std::round(v * double(pow10(-std::min(f.scale, 0))));
        // The limit lies a little under the int64_t maximum of about 9.223e18, so the cast below
        // stays defined. Narrower columns get their own range check in writeInt.
        if (std::fabs(r) > 9.2e18)
            throw DbError(QStringLiteral("Valore fuori intervallo per il parametro %1.").arg(name), {DbError::ArithExcept});
        // With the scale left in place writeInt would apply it a second time and turn 124 into
        // 12400.
        Field unscaled = f; // r already carries the scale
        unscaled.scale = 0;
        writeInt(unscaled, int64_t(r), name);
        return;
    }
    case SQL_VARYING:
        // 17 significant digits bring back exactly the same double when read; 0.1 goes out as
        // 0.10000000000000001.
        writeText(f, QByteArray::number(v, 'g', 17), name);
        return;
    default:
        typeMismatch(name, "numero");
    }
    setNullFlag(f, false);
}

void Statement::writeText(const Field &f, const QByteArray &utf8, const QString &name)
{
    switch (f.type) {
    case SQL_VARYING: {
        // Turns the byte length into characters: a VARCHAR(10) in UTF8 has a length of 40 and
        // takes 10. In other character sets the byte length is the limit.
        qsizetype maxChars = f.length;
        if (f.charSet == CharsetUtf8)
            maxChars = f.length / 4;
        else if (f.charSet == CharsetUnicodeFss)
            maxChars = f.length / 3;
        qsizetype chars = 0;
        if (maxChars != qsizetype(f.length)) {
            // Counts the bytes that start a character, skipping UTF-8 continuation bytes
            // (10xxxxxx): "è" is two bytes but one character.
            for (char c : utf8)
                chars += (uchar(c) & 0xC0) != 0x80;
        } else {
            chars = utf8.size();
        }
        // Both limits are needed: 11 plain letters fit the 40 bytes of a UTF8 VARCHAR(10) and must
        // still be refused.
        if (utf8.size() > qsizetype(f.length) || chars > maxChars)
            throw DbError(QStringLiteral("Testo troppo lungo per il parametro %1 (%2 caratteri, al massimo %3).")
                              .arg(name)
                              .arg(chars)
                              .arg(maxChars),
                          {DbError::ArithExcept, DbError::StringTruncation}, -802); // as the engine reports it
        // A variable-length field is a two-byte length followed by the bytes, without a
        // terminator.
        const uint16_t len = uint16_t(utf8.size());
        std::memcpy(in(f), &len, sizeof len);
        std::memcpy(in(f) + sizeof len, utf8.constData(), len);
        break;
    }
    case SQL_BLOB:
        writeBlob(f, utf8);
        return;
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        bool ok = false;
        // Only whole numbers pass, for scaled columns too: with scale -2, "12" is stored as 1200,
        // while "12.5" and empty text are refused as not numeric.
        const qlonglong v = utf8.trimmed().toLongLong(&ok);
        if (!ok)
            typeMismatch(name, "testo non numerico");
        writeInt(f, v, name);
        return;
    }
    case SQL_FLOAT:
    case SQL_DOUBLE: {
        bool ok = false;
        const double v = utf8.trimmed().toDouble(&ok);
        if (!ok)
            typeMismatch(name, "testo non numerico");
        writeDouble(f, v, name);
        return;
    }
    default:
        typeMismatch(name, "testo");
    }
    setNullFlag(f, false);
}

// The text into a variable-length field when it is ASCII and fits (its UTF-8 is itself, one
// byte a character); false, with nothing written, otherwise.
bool Statement::writeAsciiText(const Field &f, QStringView text)
{
    // As many characters as writeText allows the column.
    const qsizetype maxChars = f.charSet == CharsetUtf8 ? f.length / 4 : f.charSet == CharsetUnicodeFss ? f.length / 3 : f.length;
    if (f.type != SQL_VARYING || text.size() > maxChars)
        return false;
    // The length and null flag are written after the last character. If a non-ASCII one turns up
    // halfway, the bytes copied so far stay in the buffer and setTextAt goes on to writeText,
    // which starts the value again.
    unsigned char *out = in(f) + sizeof(uint16_t);
    const char16_t *chars = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (chars[i] >= 0x80)
            return false;
        out[i] = static_cast<unsigned char>(chars[i]);
    }
    const uint16_t len = uint16_t(text.size());
    std::memcpy(in(f), &len, sizeof len);
    setNullFlag(f, false);
    return true;
}

void Statement::writeTime(const Field &f, TDateTime v, bool dateOnly, const QString &name)
{
    // Day 1 of TDateTime is ISC day 15019. The time is kept to whole seconds: noon is 43200 s, or
    // 432000000 units. With dateOnly a TIMESTAMP gets midnight; a DATE column drops the time in
    // either case.
    const ISC_DATE d = ISC_DATE(v.dayNumber() + IscDateOffset);
    const ISC_TIME t = dateOnly ? 0 : ISC_TIME(v.secondOfDay()) * IscTimeUnits;
    switch (f.type) {
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP ts{d, t};
        std::memcpy(in(f), &ts, sizeof ts);
        break;
    }
    case SQL_TYPE_DATE:
        std::memcpy(in(f), &d, sizeof d);
        break;
    case SQL_TYPE_TIME:
        std::memcpy(in(f), &t, sizeof t);
        break;
    default:
        typeMismatch(name, "data");
    }
    setNullFlag(f, false);
}

void Statement::writeBlob(const Field &f, const QByteArray &data)
{
    FbStatus st;
    ISC_QUAD id{};
    // The blob is created at once, in the statement's current transaction, and the message
    // receives just its id. Such an id belongs to that transaction, so setTransaction must come
    // before binding a blob, not after.
    FbRef<IBlob> blob(m_tra->database().handle()->createBlob(st.w(), m_tra->handle(), &id, 0, nullptr));
    st.check("blob");
    // Kept below the 65535 bytes a segment can hold. 70000 bytes go out as 32768, 32768 and 4464;
    // empty data skips the loop and stores an empty blob, which is not null.
    constexpr qsizetype Segment = 32768;
    for (qsizetype pos = 0; pos < data.size(); pos += Segment) {
        const qsizetype len = std::min(Segment, data.size() - pos);
        blob->putSegment(st.w(), unsigned(len), data.constData() + pos);
        st.check("blob");
    }
    blob->close(st.w());
    st.check("blob");
    blob.release(); // close released it
    std::memcpy(in(f), &id, sizeof id);
    setNullFlag(f, false);
}

void Statement::execute()
{
    // For a select this only opens the cursor: no row is in the buffer until next is called.
    if (m_select) {
        open();
        return;
    }
    close();
    // One status object per thread for the hot path: every call clears it first.
    thread_local FbStatus st;
    m_stmt->execute(st.w(), m_tra->handle(), m_inMeta, m_inBuf.data(), m_outMeta, m_outBuf.data());
    if (st.w()->getState() & IStatus::STATE_ERRORS) {
        // Set when the engine refuses a run, an opening or a fetch; a later success of these
        // methods does not clear it.
        m_failed = true;
        throw DbError::fromStatus(st.w(), m_sql);
    }
    // An UPDATE without output columns leaves no row, so next gives false at once; with output
    // columns the values already in m_outBuf count as one row.
    m_hasRow = !m_out.empty();
}

void Statement::open()
{
    close();
    FbStatus st;
    m_cursor = m_stmt->openCursor(st.w(), m_tra->handle(), m_inMeta, m_inBuf.data(), m_outMeta, 0);
    if (st.w()->getState() & IStatus::STATE_ERRORS) {
        // Left null so that next and close do not use a cursor that was not opened.
        m_cursor = nullptr;
        m_failed = true;
        throw DbError::fromStatus(st.w(), m_sql);
    }
}

bool Statement::next()
{
    // After a run without a cursor, the first call gives true if there was output and the second
    // gives false. The values stay readable in the buffer.
    if (!m_cursor) {
        // Output values of an executed statement count as its one row.
        const bool r = m_hasRow;
        m_hasRow = false;
        return r;
    }
    thread_local FbStatus st;
    // Each fetch overwrites m_outBuf, so values must be read before the next call. At the end of
    // the rows the result is false and the cursor stays open until close.
    const int r = m_cursor->fetchNext(st.w(), m_outBuf.data());
    if (st.w()->getState() & IStatus::STATE_ERRORS) {
        m_failed = true;
        throw DbError::fromStatus(st.w(), m_sql);
    }
    m_hasRow = r == IStatus::RESULT_OK;
    return m_hasRow;
}

void Statement::close()
{
    if (m_cursor) {
        FbStatus st;
        // As with free, a successful close gives up the reference and a failed one leaves it to be
        // released here.
        m_cursor->close(st.w());
        if (st.w()->getState() & IStatus::STATE_ERRORS)
            m_cursor->release();
        m_cursor = nullptr;
    }
    m_hasRow = false;
}

unsigned Statement::rowsAffected()
{
    FbStatus st;
    const ISC_UINT64 n = m_stmt->getAffectedRecords(st.w());
    st.check("affected records");
    return unsigned(n);
}

QString Statement::columnName(int index) const { return outField(index).name; }

int Statement::columnIndex(const QString &name) const
{
    // Names were stored in upper case, so the lookup ignores case. Gives -1 for an unknown column,
    // where col throws.
    auto it = m_columns.constFind(name.toUpper());
    return it == m_columns.constEnd() ? -1 : it.value();
}

Statement::Kind Statement::columnKind(int index) const
{
    const Field &f = outField(index);
    switch (f.type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        // NUMERIC and DECIMAL values arrive as integers with a negative scale: 12.34 in a
        // NUMERIC(9,2) is 1234 with scale -2.
        return f.scale < 0 ? Kind::Scaled : Kind::Integer;
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return Kind::Float;
    case SQL_VARYING:
    case SQL_TEXT:
        return Kind::Text;
    case SQL_TYPE_DATE:
        return Kind::Date;
    case SQL_TIMESTAMP:
        return Kind::Timestamp;
    case SQL_TYPE_TIME:
        return Kind::Time;
    case SQL_BLOB:
        return Kind::Blob;
    case SQL_BOOLEAN:
        return Kind::Boolean;
    default:
        return Kind::Other;
    }
}

int Statement::col(const QString &name) const
{
    const int i = columnIndex(name);
    if (i < 0)
        throw DbError(QStringLiteral("Colonna %1 assente nel risultato di: %2").arg(name, m_sql));
    return i;
}

const Statement::Field &Statement::outField(int index) const
{
    // The reading methods go through this check, so a wrong index throws instead of reading
    // outside the message.
    if (index < 0 || index >= int(m_out.size()))
        throw DbError(QStringLiteral("Colonna %1 assente nel risultato di: %2").arg(index).arg(m_sql));
    return m_out[size_t(index)];
}

bool Statement::isNull(int index) const
{
    const Field &f = outField(index);
    short flag = 0;
    // The buffer starts as zeros, which reads as "not null". Before next has given true, a column
    // therefore looks like 0 or empty text rather than null.
    std::memcpy(&flag, m_outBuf.data() + f.nullOffset, sizeof flag);
    return flag != 0;
}

int64_t Statement::asInt64(int index) const
{
    const Field &f = outField(index);
    // Null reads as 0 here and in asDouble; callers that must tell them apart ask isNull first.
    if (isNull(index))
        return 0;
    const unsigned char *p = m_outBuf.data() + f.offset;
    int64_t v = 0;
    switch (f.type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        v = rawInteger(f.type, p);
        break;
    case SQL_BOOLEAN:
        return *p != 0;
    case SQL_FLOAT:
    case SQL_DOUBLE:
        // Floating columns are rounded, so 2.5 gives 3, unlike scaled ones, which lose their
        // decimals below.
        return int64_t(std::llround(asDouble(index)));
    case SQL_VARYING:
    case SQL_TEXT:
        // Text that is no whole number gives 0, not an error.
        return asText(index).trimmed().toLongLong();
    default:
        throw DbError(QStringLiteral("La colonna %1 non è un numero.").arg(f.name));
    }
    // Integer division cuts toward zero: with scale -2, 1299 gives 12 and -1299 gives -12.
    if (f.scale < 0)
        v /= pow10(-f.scale);
    return v;
}

double Statement::asDouble(int index) const
{
    const Field &f = outField(index);
    if (isNull(index))
        return 0;
    const unsigned char *p = m_outBuf.data() + f.offset;
    switch (f.type) {
    case SQL_FLOAT: {
        float x;
        std::memcpy(&x, p, sizeof x);
        return x;
    }
    case SQL_DOUBLE: {
        double x;
        std::memcpy(&x, p, sizeof x);
        return x;
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        // Divides the stored integer by its scale: 1234 with scale -2 gives 12.34. A scale of zero
        // or more divides by 1.
        return double(rawInteger(f.type, p)) / double(pow10(-std::min(f.scale, 0)));
    case SQL_VARYING:
    case SQL_TEXT:
        return asText(index).trimmed().toDouble();
    default:
        throw DbError(QStringLiteral("La colonna %1 non è un numero.").arg(f.name));
    }
}

QString Statement::asText(int index) const
{
    const Field &f = outField(index);
    if (isNull(index))
        return QString();
    const unsigned char *p = m_outBuf.data() + f.offset;
    switch (f.type) {
    case SQL_VARYING: {
        uint16_t len;
        std::memcpy(&len, p, sizeof len);
        // Holds the length to the declared size, so a wrong prefix can't make the read run past
        // the field.
        len = std::min<uint16_t>(len, uint16_t(f.length));
        return QString::fromUtf8(reinterpret_cast<const char *>(p + sizeof len), len);
    }
    case SQL_TEXT: {
        // Fixed-length text comes padded with blanks to the full column size. They are cut here,
        // along with trailing blanks that were part of the value.
        qsizetype len = f.length;
        while (len > 0 && p[len - 1] == ' ')
            --len;
        return QString::fromUtf8(reinterpret_cast<const char *>(p), len);
    }
    case SQL_BLOB:
        return QString::fromUtf8(asBlob(index));
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        // Keeps the column's decimals, zeros included: 1250 with scale -2 reads "12.50".
        if (f.scale < 0)
            return QString::number(asDouble(index), 'f', -f.scale);
        return QString::number(asInt64(index));
    case SQL_FLOAT:
    case SQL_DOUBLE:
        // 15 digits leave out the binary noise: 0.1 reads "0.1", not the 17-digit form writeDouble
        // sends.
        return QString::number(asDouble(index), 'g', 15);
    case SQL_BOOLEAN:
        return *p ? QStringLiteral("true") : QStringLiteral("false");
    case SQL_TIMESTAMP:
        return asDateTime(index).toIso();
    case SQL_TYPE_DATE:
        return asDateTime(index).toIso().left(10);
    default:
        throw DbError(QStringLiteral("La colonna %1 non è leggibile come testo.").arg(f.name));
    }
}

TDateTime Statement::asDateTime(int index) const
{
    const Field &f = outField(index);
    if (isNull(index))
        return TDateTime();
    const unsigned char *p = m_outBuf.data() + f.offset;
    switch (f.type) {
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP ts;
        std::memcpy(&ts, p, sizeof ts);
        // The reverse of writeTime: ISC day 15019 becomes day 1. Fractions of a second are dropped
        // by the integer division.
        return TDateTime::fromSeconds((int64_t(ts.timestamp_date) - IscDateOffset) * TDateTime::SecsPerDay +
                                      ts.timestamp_time / IscTimeUnits);
    }
    case SQL_TYPE_DATE: {
        ISC_DATE d;
        std::memcpy(&d, p, sizeof d);
        return TDateTime::fromDays(int64_t(d) - IscDateOffset);
    }
    case SQL_TYPE_TIME: {
        ISC_TIME t;
        std::memcpy(&t, p, sizeof t);
        // A time alone has no date, so it is counted in seconds from TDateTime's day zero.
        return TDateTime::fromSeconds(t / IscTimeUnits);
    }
    default:
        throw DbError(QStringLiteral("La colonna %1 non è una data.").arg(f.name));
    }
}

QByteArray Statement::asBlob(int index) const
{
    const Field &f = outField(index);
    if (isNull(index))
        return QByteArray();
    const unsigned char *p = m_outBuf.data() + f.offset;
    if (f.type == SQL_VARYING || f.type == SQL_TEXT)
        return asText(index).toUtf8();
    if (f.type != SQL_BLOB)
        throw DbError(QStringLiteral("La colonna %1 non è un blob.").arg(f.name));
    ISC_QUAD id;
    // The row holds only the blob's id. The content is fetched now, under the statement's
    // transaction, which must still be the one the row was read in.
    std::memcpy(&id, p, sizeof id);
    FbStatus st;
    FbRef<IBlob> blob(m_tra->database().handle()->openBlob(st.w(), m_tra->handle(), &id, 0, nullptr));
    st.check("blob");
    QByteArray data;
    char buf[32768];
    for (;;) {
        unsigned got = 0;
        // A segment longer than the buffer comes in pieces, each with its own result code. All are
        // appended alike, and only "no data" ends the loop.
        const int r = blob->getSegment(st.w(), sizeof buf, buf, &got);
        st.check("blob");
        if (r == IStatus::RESULT_NO_DATA)
            break;
        if (data.size() + got > MaxBlobBytes)
            throw DbError(QStringLiteral("Blob della colonna %1 troppo grande.").arg(f.name));
        data.append(buf, got);
    }
    blob->close(st.w());
    // A successful close has already given up the reference, so the FbRef must let go of it. After
    // a failed close the FbRef releases it, and the data, read in full by then, is still returned.
    if (!(st.w()->getState() & IStatus::STATE_ERRORS))
        blob.release();
    return data;
}

QString Statement::likeEscape(const QString &text)
{
    QString r;
    r.reserve(text.size() + 4);
    for (QChar c : text) {
        // Makes wildcards in the text match themselves: 50%_a becomes 50\%\_a. The backslash is
        // escaped too, or one typed by the user would alter the character after it. Firebird has
        // no default escape character, so the LIKE must say ESCAPE '\'.
        if (c == u'\\' || c == u'%' || c == u'_')
            r += u'\\';
        r += c;
    }
    return r;
}

// The outer wildcards are added after escaping and so keep their meaning: a_b becomes %a\_b%.
// Empty text gives %%, which matches any value that is not null.
QString Statement::likeContains(const QString &text) { return u'%' + likeEscape(text) + u'%'; }

QString Statement::likeStartsWith(const QString &text) { return likeEscape(text) + u'%'; }
