#pragma once
// The prepared pages of a report: every page drawn once as a list of items in millimetres,
// painted later on any device (PDF, printer, preview). Beside the pages, the report's tables
// with typed cells for the spreadsheet output.
//
// A report written as it is laid out (ReportEngine streaming) holds only the page being laid
// out: the pages before it were painted and dropped, and are only counted.

#include "core/MemTable.h"
#include "reports/ExportTable.h"
#include "reports/ReportTemplate.h"

#include <QImage>
#include <QPicture>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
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

// The spreadsheet form of a report, gathered while its pages are prepared: one table for each
// section printed (its title, the captions of its data columns, one row per record and the
// footer's totals under their columns, reports/ExportTable.h) and the label/value lines of the
// title and summary bands.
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
        book.clear();
        pagesDropped = 0;
        knownPageCount = 0;
    }
    // The text of an item as output (the page count filled in).
    QString itemText(const PageItem &item) const;
    QString cellText(const FieldValue &v) const;
    // Every text of a page, one item a line.
    QString pageText(int page) const;
};
