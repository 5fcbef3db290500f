#pragma once
// A table as a spreadsheet holds it, with typed cells: what the report outputs, the grids'
// exports and the command line write as .xlsx (reports/XlsxBook.h). Plain data, no painting.

#include "core/MemTable.h"

#include <QString>
#include <QStringList>
#include <vector>

// A value as the spreadsheet holds it: numbers, dates and texts as they are, a duration as its
// minutes, with the template's format.
struct ExportCell {
    FieldValue value;
    QString format;
    bool minutes = false; // a duration: value holds whole minutes
    bool single = false;  // the whole text was one value (a text such as "07:56" may then be typed)
    static ExportCell text(const QString &s)
    {
        ExportCell c;
        c.value = s;
        return c;
    }
};
struct ExportTable {
    QString name;  // the section's name
    QString title;
    QStringList columns;
    std::vector<std::vector<ExportCell>> rows;
    std::vector<ExportCell> total; // the section footer; empty when it has none
};
