#pragma once
// The prepared pages of a report: every page drawn once as a list of items in millimetres,
// painted later on any device (PDF, printer, preview). Beside the pages, the printed bands
// as rows of typed cells for the spreadsheet output.

#include "core/MemTable.h"
#include "reports/ReportTemplate.h"

#include <QImage>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>
#include <QString>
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

// One printed band in the spreadsheet: its texts by their left edge, typed where a text
// shows a single value.
struct ExportCell {
    double x = 0;
    FieldValue value;
    QString format;
    bool bold = false;
};
struct ExportRow {
    std::vector<ExportCell> cells;
};

class PreparedReport {
public:
    // Stands for the number of pages in texts until the report is output.
    static QString totalPagesToken();

    std::vector<PreparedPage> pages;
    std::vector<ExportRow> rows;

    int pageCount() const { return int(pages.size()); }
    bool isEmpty() const { return pages.empty(); }
    void clear()
    {
        pages.clear();
        rows.clear();
    }
    // The text of an item as output (the page count filled in).
    QString itemText(const PageItem &item) const;
    QString cellText(const FieldValue &v) const;
    // Every text of a page, one item a line.
    QString pageText(int page) const;
};
