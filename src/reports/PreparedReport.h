#pragma once
// The prepared pages of a report: every page drawn once as a list of items in millimetres,
// painted later on any device (PDF, printer, preview). Beside the pages, the report's tables
// with typed cells for the spreadsheet output.

#include "core/MemTable.h"
#include "reports/ReportTemplate.h"

#include <QImage>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

struct PageItem {
    enum class Kind { Text, Line, Rect, Image, Polyline };
    Kind kind = Kind::Text;
    QRectF rect;                           // Line: from topLeft to bottomRight
    QString text;                          // Text
    std::shared_ptr<const TextStyle> style; // Text
    QColor color = Qt::black;              // Line, Rect, Polyline
    double lineWidth = 0.2;
    QColor fill;                           // Rect
    QImage image;                          // Image
    QPolygonF points;                      // Polyline
};

struct PreparedPage {
    QSizeF size{210, 297};
    std::vector<PageItem> items;
};

// The spreadsheet form of a report, gathered while its pages are prepared: one table for each
// section printed (its title, the captions of its data columns, one row per record and the
// footer's totals under their columns) and the label/value lines of the title and summary bands.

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
struct ExportPair {
    QString label;
    ExportCell value;
};
struct ExportBook {
    QString title; // the report's title: the largest text of its title band
    std::vector<ExportPair> summary;
    std::vector<ExportTable> tables;
    void clear() { *this = ExportBook(); }
};

class PreparedReport {
public:
    // Stands for the number of pages in texts until the report is output.
    static QString totalPagesToken();

    std::vector<PreparedPage> pages;
    ExportBook book;

    int pageCount() const { return int(pages.size()); }
    bool isEmpty() const { return pages.empty(); }
    void clear()
    {
        pages.clear();
        book.clear();
    }
    // The text of an item as output (the page count filled in).
    QString itemText(const PageItem &item) const;
    QString cellText(const FieldValue &v) const;
    // Every text of a page, one item a line.
    QString pageText(int page) const;
};
