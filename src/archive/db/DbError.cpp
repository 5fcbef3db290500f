/*
 * Turns a failed engine call into an exception: fromStatus collects the engine codes, the
 * formatted text and the SQL code, with the caller's context appended after a blank line. reason()
 * cuts at that same separator, so both must keep using it, while hasCode and hasAnyCode search the
 * collected codes.
 */
#include "archive/db/DbError.h"

#include "archive/db/FbApi.h"

#include <QStringList>

#include <algorithm>

DbError::DbError(const QString &message, std::vector<intptr_t> codes, int sqlCode)
    : std::runtime_error(message.toStdString()), m_message(message), m_codes(std::move(codes)), m_sqlCode(sqlCode)
{
}

bool DbError::hasCode(intptr_t c) const { return std::find(m_codes.begin(), m_codes.end(), c) != m_codes.end(); }

bool DbError::hasAnyCode(std::initializer_list<intptr_t> list) const
{
    return std::any_of(list.begin(), list.end(), [this](intptr_t c) { return hasCode(c); });
}

namespace {
// Between the engine's text and the statement it came from.
const QString ContextSeparator = QStringLiteral("\n\n");
} // namespace

QString DbError::reason() const
{
    // "violation of key\n-Problematic value\n\nINSERT ..." gives "violation of key; Problematic
    // value": the statement is cut off and the engine's leading dashes go.
    QStringList lines;
    for (const QString &l : m_message.section(ContextSeparator, 0, 0).split(u'\n', Qt::SkipEmptyParts)) {
        QString t = l.trimmed();
        if (t.startsWith(u'-'))
            t.remove(0, 1);
        if (!t.isEmpty())
            lines << t;
    }
    return lines.join(QStringLiteral("; "));
}

DbError DbError::fromStatus(const Firebird::IStatus *status, const QString &context)
{
    std::vector<intptr_t> codes;
    const intptr_t *v = status->getErrors();
    // Walk the vector: each argument is a tag and a value; only isc_arg_gds carries a code.
    for (const intptr_t *p = v; p && *p != isc_arg_end;) {
        const intptr_t tag = p[0];
        if (tag == isc_arg_gds)
            codes.push_back(p[1]);
        // A counted string takes three slots (tag, length, pointer); stepping by two would read
        // its pointer as a tag.
        if (tag == isc_arg_cstring)
            p += 3;
        else
            p += 2;
    }
    char buf[2048];
    // One byte is held back for the terminator, and the clamp below keeps its index inside buf.
    const unsigned n = fbMaster()->getUtilInterface()->formatStatus(buf, sizeof buf - 1, const_cast<Firebird::IStatus *>(status));
    buf[std::min<unsigned>(n, sizeof buf - 1)] = 0;
    QString text = QString::fromUtf8(buf).trimmed();
    if (!context.isEmpty())
        text += ContextSeparator + context;
    const int sqlCode = v ? int(isc_sqlcode(reinterpret_cast<const ISC_STATUS *>(v))) : 0;
    return DbError(text, std::move(codes), sqlCode);
}
