#pragma once
// The prepared pages of a report: every page drawn once as a list of items in millimetres,
// painted later on any device (PDF, printer, preview). Beside the pages, the printed bands
// as rows of typed cells for the spreadsheet output.
//
// A report written as it is laid out (ReportEngine streaming) holds only the page being laid
// out: the pages before it were painted and dropped, and are only counted.

#include "core/MemTable.h"
#include "reports/ReportTemplate.h"

#include <QImage>
#include <QPicture>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <vector>

struct PageItem {
    enum class Kind { Text, Line, Rect, Image, Polyline, Drawing };
    Kind kind = Kind::Text;
    QRectF rect;                           // Line: from topLeft to bottomRight
    QString text;                          // Text
    std::shared_ptr<const TextStyle> style; // Text
    QColor color = Qt::black;              // Line, Rect, Polyline
    double lineWidth = 0.2;
    QColor fill;                           // Rect
    QImage image;                          // Image
    std::shared_ptr<const QPicture> drawing; // Drawing: vectors, scaled from its bounding rect
    QPolygonF points;                      // Polyline
};

// Whether the bytes of a picture field hold a vector drawing (a QPicture) rather than an
// image file: a drawing prints as vectors, sharp at any size and small in a PDF.
bool isDrawing(const QByteArray &bytes);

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
    // Pages laid out, written and dropped already (streaming).
    int pagesDropped = 0;
    // The number of pages of the whole output when it is known before the pages are (the
    // second pass of a streamed output); 0: the pages laid out so far.
    int knownPageCount = 0;

    // Pages laid out so far, the dropped ones included.
    int pageCount() const { return pagesDropped + int(pages.size()); }
    // What [PAGES] prints.
    int totalPages() const { return knownPageCount > 0 ? knownPageCount : pageCount(); }
    bool isEmpty() const { return pageCount() == 0; }
    void clear()
    {
        pages.clear();
        rows.clear();
        pagesDropped = 0;
        knownPageCount = 0;
    }
    // The text of an item as output (the page count filled in).
    QString itemText(const PageItem &item) const;
    QString cellText(const FieldValue &v) const;
    // Every text of a page, one item a line.
    QString pageText(int page) const;
};
