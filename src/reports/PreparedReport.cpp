/*
 * Fills the page count into texts at output time, because the count may be unknown while they are
 * laid out, and recognises vector drawings by their first bytes.
 */
#include "reports/PreparedReport.h"

bool isDrawing(const QByteArray &bytes) { return bytes.startsWith("QPIC"); }

QString PreparedReport::totalPagesToken() { return QStringLiteral("\uE000PAGES\uE000"); }

QString PreparedReport::itemText(const PageItem &item) const
{
    if (!item.text.contains(u'\uE000'))
        return item.text;
    return QString(item.text).replace(totalPagesToken(), QString::number(totalPages()));
}

QString PreparedReport::cellText(const FieldValue &v) const
{
    // Alternative 4 of FieldValue is the QString; testing it first keeps std::get from throwing.
    if (v.index() != 4 || !std::get<QString>(v).contains(u'\uE000'))
        return fieldValueText(v);
    return QString(std::get<QString>(v)).replace(totalPagesToken(), QString::number(totalPages()));
}

QString PreparedReport::pageText(int page) const
{
    QString out;
    for (const PageItem &i : pages.at(size_t(page)).items) {
        if (i.kind == PageItem::Kind::Text && !i.text.isEmpty())
            out += itemText(i) + u'\n';
    }
    return out;
}
