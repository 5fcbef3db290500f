#pragma once
// Paints prepared pages on any device: PDF, printer, preview.

#include "reports/PreparedReport.h"
#include "reports/ReportEngine.h"

#include <QPointF>
#include <QStringList>

class QPageLayout;
class QPainter;
class QPrinter;

// Paints a page with its top left corner at origin (device pixels), pxPerMm device pixels a
// millimetre.
void paintPreparedPage(QPainter &painter, const PreparedReport &report, int page, double pxPerMm, QPointF origin = {});
void paintPreparedPage(QPainter &painter, const PreparedReport &report, const PreparedPage &page, double pxPerMm,
                       QPointF origin = {});

// Plays a drawing at the painter's own scale, one drawing unit a painter unit (QPicture itself
// would enlarge it by the device's resolution), from a fresh pen and brush.
void paintDrawing(QPainter &painter, const QPicture &drawing);

// The texts that do not fit their frames (wider, or more lines than the frame holds), each as
// "pagina N: "text" (needed x mm in frame x mm)": what painting would cut at the frame.
QStringList textOverflows(const PreparedReport &report);

// The page's size and orientation, without margins (the items carry their own).
QPageLayout pageLayout(const PreparedPage &page);

// Writes the report as PDF (title "Cronarca Export", author and creator "Cronarca"); false
// with the reason when the file cannot be written.
bool writeReportPdf(const PreparedReport &report, const QString &path, QString *error = nullptr);
// The engine's report: a report waiting in streaming mode is laid out page by page as the
// pages are written (counted first when it prints the number of pages), else the prepared pages.
bool writeReportPdf(ReportEngine &rep, const QString &path, QString *error = nullptr);

// Prints pages from..to (1-based, 0 for all) on a printer that is ready.
bool printReport(const PreparedReport &report, QPrinter &printer, int fromPage = 0, int toPage = 0);
