#pragma once
// Reads the cells of the first sheet of an .xlsx written by the program: for each cell its
// kind ("s" shared text, "n" number) and its value, with shared texts resolved.

#include "ReportTestSupport.h"

#include <QXmlStreamReader>
#include <vector>

struct SheetCell {
    QString ref;    // "B3"
    bool isText = false;
    QString text;   // the text, or the number as written
    int style = 0;  // index of the cell format (dates and number formats have one)
    double number() const { return text.toDouble(); }
};

struct Sheet {
    std::vector<std::vector<SheetCell>> rows; // rows in order, cells in order

    // The first row that has a text cell equal to text; nullptr when none.
    const std::vector<SheetCell> *rowWithText(const QString &text) const
    {
        for (const auto &r : rows)
            for (const SheetCell &c : r)
                if (c.isText && c.text == text)
                    return &r;
        return nullptr;
    }
};

inline Sheet readSheet(const QString &xlsx)
{
    QStringList shared;
    {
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
    }
    Sheet sheet;
    QXmlStreamReader x(zipMember(xlsx, QStringLiteral("xl/worksheets/sheet1.xml")));
    SheetCell cell;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == u"row") {
            sheet.rows.emplace_back();
        } else if (x.isStartElement() && x.name() == u"c") {
            cell = SheetCell();
            cell.ref = x.attributes().value(QLatin1String("r")).toString();
            cell.isText = x.attributes().value(QLatin1String("t")) == u"s";
            cell.style = x.attributes().value(QLatin1String("s")).toInt();
        } else if (x.isStartElement() && x.name() == u"v") {
            cell.text = x.readElementText();
            if (cell.isText)
                cell.text = shared.value(cell.text.toInt());
        } else if (x.isEndElement() && x.name() == u"c" && !sheet.rows.empty()) {
            sheet.rows.back().push_back(cell);
        }
    }
    return sheet;
}
