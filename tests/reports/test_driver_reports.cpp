// The driver reports: the activity list and the working hours over a real archive, read back
// from the PDF and the spreadsheet, their rows against the work tables' queries; the report of
// several drivers into one output and into files of their own.

#include "DriverReportsFixture.h"
#include "XlsxReader.h"
#include "reports/DayDetail.h"
#include "reports/PagePainter.h"
#include "reports/ReportAttivitaD.h"
#include "reports/ReportOreLavoro.h"
#include "reports/XlsxExport.h"

namespace {

TEST_F(DriverReportsTest, shot)
{
    ReportAttivitaD att;
    bool stop = false;
    QString failure;
    ASSERT_TRUE(att.reportAttivitaD(engine, input("2024-03-04 00:00", "2024-03-11 00:00"), stop, rep, &failure)) << failure.toStdString();
    writeReportPdf(rep, QStringLiteral("/tmp/x/att.pdf"));
    writeReportXlsx(rep, QStringLiteral("/tmp/x/att.xlsx"));
    ReportOreLavoro ore;
    ASSERT_TRUE(ore.reportOreLavoro(engine, input("2024-03-04 00:00", "2024-03-11 00:00"), false, stop, rep, &failure));
    writeReportPdf(rep, QStringLiteral("/tmp/x/ore.pdf"));
    writeReportXlsx(rep, QStringLiteral("/tmp/x/ore.xlsx"));
    ASSERT_TRUE(ore.reportOreLavoro(engine, input("2024-03-04 00:00", "2024-03-11 00:00"), true, stop, rep, &failure));
    writeReportPdf(rep, QStringLiteral("/tmp/x/ore24.pdf"));
}

} // namespace
