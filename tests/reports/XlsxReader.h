#pragma once
// Reads back an .xlsx written by the program: the sheets by name, each cell's kind ("s" shared
// text, else a number), its value (shared texts resolved) and its number format, the rows
// frozen at the top, the filter's range and the column widths.

#include "ReportTestSupport.h"

#include <QHash>
#include <QXmlStreamReader>
#include <map>
#include <vector>

struct SheetCell {
    QString ref;    // "B3"
    bool isText = false;
    QString text;   // the text, or the number as written
    int style = 0;  // index of the cell format (dates and number formats have one)
    QString format; // its number format code ("General" when none)
    double number() const { return text.toDouble(); }
    // 0 for column A.
    int column() const
    {
        int c = 0;
        for (QChar ch : ref) {
            if (!ch.isLetter())
                break;
            c = c * 26 + (ch.unicode() - u'A' + 1);
        }
        return c - 1;
    }
};

struct Sheet {
    QString name;
    std::vector<std::vector<SheetCell>> rows; // rows written, in order, cells in order
    std::vector<int> rowNumbers;              // the spreadsheet's number of each (1-based)
    int frozenRows = 0;
    QString filter;                           // the filter's range ("A2:H5"); empty: none
    std::map<int, double> widths;             // by column (0 for A)

    // The first row that has a text cell equal to text; nullptr when none.
    const std::vector<SheetCell> *rowWithText(const QString &text) const
    {
        for (const auto &r : rows)
            for (const SheetCell &c : r)
                if (c.isText && c.text == text)
                    return &r;
        return nullptr;
    }
    // The cells of the row with that number (1-based); empty when none were written.
    std::vector<SheetCell> row(int number) const
    {
        for (size_t i = 0; i < rows.size(); ++i)
            if (rowNumbers[i] == number)
                return rows[i];
        return {};
    }
    // The texts of a row, by column (gaps as empty texts).
    QStringList texts(int number) const
    {
        QStringList out;
        for (const SheetCell &c : row(number)) {
            while (out.size() < c.column())
                out << QString();
            out << c.text;
        }
        return out;
    }
    int lastRow() const { return rowNumbers.empty() ? 0 : rowNumbers.back(); }
};

namespace xlsxreader {

inline QStringList sharedStrings(const QString &xlsx)
{
    QStringList shared;
    QXmlStreamReader x(zipMember(xlsx, QStringLiteral("xl/sharedStrings.xml")));
    QString current;
    bool inItem = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == u"si") {
            inItem = true;
            current.clear();
        } else if (x.isStartElement() && x.name() == u"t" && inItem) {
            current += x.readElementText();
        } else if (x.isEndElement() && x.name() == u"si") {
            shared << current;
            inItem = false;
        }
    }
    return shared;
}

// The number format code of each cell format, built-in codes included.
inline QStringList cellFormats(const QString &xlsx)
{
    QHash<int, QString> codes = {{0, QStringLiteral("General")}, {1, QStringLiteral("0")},        {2, QStringLiteral("0.00")},
                                 {3, QStringLiteral("#,##0")},   {4, QStringLiteral("#,##0.00")}, {14, QStringLiteral("mm-dd-yy")},
                                 {20, QStringLiteral("h:mm")},   {22, QStringLiteral("m/d/yy h:mm")}, {46, QStringLiteral("[h]:mm:ss")}};
    QStringList formats;
    QXmlStreamReader x(zipMember(xlsx, QStringLiteral("xl/styles.xml")));
    bool inCellXfs = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == u"numFmt")
            codes.insert(x.attributes().value(QLatin1String("numFmtId")).toInt(), x.attributes().value(QLatin1String("formatCode")).toString());
        else if (x.isStartElement() && x.name() == u"cellXfs")
            inCellXfs = true;
        else if (x.isEndElement() && x.name() == u"cellXfs")
            inCellXfs = false;
        else if (inCellXfs && x.isStartElement() && x.name() == u"xf")
            formats << codes.value(x.attributes().value(QLatin1String("numFmtId")).toInt(), QStringLiteral("?"));
    }
    return formats;
}

inline QStringList sheetNames(const QString &xlsx)
{
    QStringList names;
    QXmlStreamReader x(zipMember(xlsx, QStringLiteral("xl/workbook.xml")));
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == u"sheet")
            names << x.attributes().value(QLatin1String("name")).toString();
    }
    return names;
}

inline Sheet readSheetXml(const QByteArray &xml, const QStringList &shared, const QStringList &formats)
{
    Sheet sheet;
    QXmlStreamReader x(xml);
    SheetCell cell;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement() && !x.isEndElement())
            continue;
        const auto a = x.attributes();
        if (x.isStartElement() && x.name() == u"row") {
            sheet.rows.emplace_back();
            sheet.rowNumbers.push_back(a.value(QLatin1String("r")).toInt());
        } else if (x.isStartElement() && x.name() == u"c") {
            cell = SheetCell();
            cell.ref = a.value(QLatin1String("r")).toString();
            cell.isText = a.value(QLatin1String("t")) == u"s";
            cell.style = a.value(QLatin1String("s")).toInt();
            cell.format = formats.value(cell.style, QStringLiteral("General"));
        } else if (x.isStartElement() && x.name() == u"v") {
            cell.text = x.readElementText();
            if (cell.isText)
                cell.text = shared.value(cell.text.toInt());
        } else if (x.isEndElement() && x.name() == u"c" && !sheet.rows.empty()) {
            sheet.rows.back().push_back(cell);
        } else if (x.isStartElement() && x.name() == u"pane" && a.value(QLatin1String("state")) == u"frozen") {
            sheet.frozenRows = a.value(QLatin1String("ySplit")).toInt();
        } else if (x.isStartElement() && x.name() == u"autoFilter") {
            sheet.filter = a.value(QLatin1String("ref")).toString();
        } else if (x.isStartElement() && x.name() == u"col") {
            for (int c = a.value(QLatin1String("min")).toInt(); c <= a.value(QLatin1String("max")).toInt(); ++c)
                sheet.widths[c - 1] = a.value(QLatin1String("width")).toDouble();
        }
    }
    return sheet;
}

} // namespace xlsxreader

// Every sheet, in the workbook's order.
inline std::vector<Sheet> readSheets(const QString &xlsx)
{
    const QStringList shared = xlsxreader::sharedStrings(xlsx), formats = xlsxreader::cellFormats(xlsx);
    const QStringList names = xlsxreader::sheetNames(xlsx);
    std::vector<Sheet> sheets;
    for (int i = 0; i < names.size(); ++i) {
        sheets.push_back(xlsxreader::readSheetXml(zipMember(xlsx, QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1)), shared, formats));
        sheets.back().name = names[i];
    }
    return sheets;
}

// The first sheet.
inline Sheet readSheet(const QString &xlsx)
{
    std::vector<Sheet> sheets = readSheets(xlsx);
    return sheets.empty() ? Sheet() : std::move(sheets.front());
}

// The sheet of that name; an empty sheet without a name when there is none.
inline Sheet readSheet(const QString &xlsx, const QString &name)
{
    for (Sheet &s : readSheets(xlsx))
        if (s.name == name)
            return std::move(s);
    return Sheet();
}
