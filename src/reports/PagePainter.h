#pragma once
// Paints prepared pages on any device: PDF, printer, preview.

#include "reports/PreparedReport.h"

#include <QPointF>
#include <QStringList>

class QPainter;
class QPrinter;

// Paints a page with its top left corner at origin (device pixels), pxPerMm device pixels a
// millimetre.
void paintPreparedPage(QPainter &painter, const PreparedReport &report, int page, double pxPerMm, QPointF origin = {});

// The texts that do not fit their frames (wider, or more lines than the frame holds), each as
// "pagina N: "text" (needed x mm in frame x mm)": what painting would cut at the frame.
QStringList textOverflows(const PreparedReport &report);

// Writes the report as PDF (title "Cronarca Export", author and creator "Cronarca"); false
// with the reason when the file cannot be written.
bool writeReportPdf(const PreparedReport &report, const QString &path, QString *error = nullptr);

// Prints pages from..to (1-based, 0 for all) on a printer that is ready.
bool printReport(const PreparedReport &report, QPrinter &printer, int fromPage = 0, int toPage = 0);
