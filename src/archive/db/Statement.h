#pragma once
// A prepared statement of a transaction with :NAME parameters (mapped to positions; a name may
// occur several times) and typed binding; rows are read by column name. The statement text is
// always a program constant: values go in through the setters, never into the text.
//
// Text bound to a text parameter is checked against the column's length before it goes to the
// engine. Times are TDateTime values bound as they are: no time zone conversion.
// CHAR columns are read with their padding blanks removed.

#include "core/TDateTime.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace Firebird {
class IAttachment;
class IStatement;
class IResultSet;
class IMessageMetadata;
}
class Transaction;

class Statement {
public:
    Statement(Transaction &transaction, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    const QString &sql() const { return m_sql; }
    Transaction &transaction() const { return *m_tra; }
    // Runs the statement under another transaction of the same attachment from now on (a
    // prepared statement belongs to the attachment, not to a transaction). Closes an open cursor.
    void setTransaction(Transaction &transaction);
    // True once the engine refused to run or fetch it: such a statement is not used again.
    bool failed() const { return m_failed; }
    QStringList parameterNames() const;
    bool hasParameter(const QString &name) const { return findParam(name) >= 0; }

    // Binding by parameter name (case-insensitive, without the colon). Every parameter starts null.
    Statement &setNull(const QString &name);
    Statement &setInt(const QString &name, int value) { return setInt64(name, value); }
    Statement &setInt64(const QString &name, int64_t value);
    Statement &setDouble(const QString &name, double value);
    Statement &setText(const QString &name, const QString &value);
    Statement &setDate(const QString &name, TDateTime value);      // the day of value
    Statement &setTimestamp(const QString &name, TDateTime value); // whole seconds
    Statement &setBlob(const QString &name, const QByteArray &value);
    void clearParameters();

    // Binding by parameter index (the order of parameterNames()), for writers that bind many
    // rows: no name is looked up.
    Statement &setNullAt(int param);
    Statement &setInt64At(int param, int64_t value);
    Statement &setTextAt(int param, QStringView value);
    Statement &setDateAt(int param, TDateTime value);
    Statement &setTimestampAt(int param, TDateTime value);

    // Runs the statement. A select opens its cursor (read the rows with next()); a statement
    // with output values (RETURNING, EXECUTE PROCEDURE) makes them readable right away.
    void execute();
    void open();
    bool next();
    void close();
    bool isSelect() const { return m_select; }
    // Rows changed by the last execute (insert, update, delete).
    unsigned rowsAffected();

    int columnCount() const { return int(m_out.size()); }
    QString columnName(int index) const;
    int columnIndex(const QString &name) const; // -1 when absent
    enum class Kind { Integer, Scaled, Float, Text, Date, Timestamp, Time, Blob, Boolean, Other };
    Kind columnKind(int index) const;

    bool isNull(const QString &column) const { return isNull(col(column)); }
    int asInt(const QString &column) const { return int(asInt64(col(column))); }
    int64_t asInt64(const QString &column) const { return asInt64(col(column)); }
    double asDouble(const QString &column) const { return asDouble(col(column)); }
    QString asText(const QString &column) const { return asText(col(column)); }
    TDateTime asDateTime(const QString &column) const { return asDateTime(col(column)); }
    QByteArray asBlob(const QString &column) const { return asBlob(col(column)); }

    bool isNull(int index) const;
    int asInt(int index) const { return int(asInt64(index)); }
    int64_t asInt64(int index) const;
    double asDouble(int index) const;
    QString asText(int index) const;
    TDateTime asDateTime(int index) const;
    QByteArray asBlob(int index) const;

    // A value for "LIKE CAST(:P AS VARCHAR(n)) ESCAPE '\'": the user's text matched literally
    // (its %, _ and \ escaped), optionally followed by a wildcard.
    static QString likeContains(const QString &text);
    static QString likeStartsWith(const QString &text);
    static QString likeEscape(const QString &text);

    struct Field {
        unsigned type = 0;
        unsigned offset = 0;
        unsigned nullOffset = 0;
        unsigned length = 0;
        unsigned charSet = 0;
        int scale = 0;
        int subType = 0;
        QString name;
    };

private:
    struct Param {
        QString name; // upper case
        std::vector<unsigned> positions;
    };

    int findParam(const QString &name) const;
    const Param &param(const QString &name) const;
    const Param &paramAt(int index) const;
    int col(const QString &name) const;
    const Field &outField(int index) const;
    unsigned char *in(const Field &f) { return m_inBuf.data() + f.offset; }
    void setNullFlag(const Field &f, bool null);
    void writeInt(const Field &f, int64_t v, const QString &name);
    void writeDouble(const Field &f, double v, const QString &name);
    void writeText(const Field &f, const QByteArray &utf8, const QString &name);
    bool writeAsciiText(const Field &f, QStringView text);
    void writeTime(const Field &f, TDateTime v, bool dateOnly, const QString &name);
    void writeBlob(const Field &f, const QByteArray &data);
    [[noreturn]] void typeMismatch(const QString &name, const char *what) const;
    void fetchMetadata();

    Transaction *m_tra;
    Firebird::IAttachment *m_att = nullptr; // the one it was prepared on
    QString m_sql;
    Firebird::IStatement *m_stmt = nullptr;
    Firebird::IResultSet *m_cursor = nullptr;
    Firebird::IMessageMetadata *m_inMeta = nullptr;
    Firebird::IMessageMetadata *m_outMeta = nullptr;
    std::vector<Param> m_params;
    std::vector<Field> m_in, m_out;
    std::vector<unsigned char> m_inBuf, m_outBuf;
    QHash<QString, int> m_columns;
    bool m_select = false;
    bool m_hasRow = false;
    bool m_failed = false;
};
