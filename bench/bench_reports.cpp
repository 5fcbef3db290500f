// A 2,000-row report (about 50 pages): prepared, then written as PDF and as .xlsx. Median of
// a few rounds, and the peak memory of the whole run. One figure per line. Goals on this
// machine: under 1 s for each output including the preparing, peak memory under 200 MB.
// With a folder as argument the last PDF and .xlsx are kept there.

#include "BenchSupport.h"
#include "core/MemTable.h"
#include "reports/PagePainter.h"
#include "reports/ReportEngine.h"
#include "reports/ReportFunctions.h"
#include "reports/XlsxExport.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// At 50 rows to a driver this gives 40 groups, so the group header and footer are exercised 40
// times in each preparation.
constexpr int Rows = 2000;
constexpr int Rounds = 5;

// The template and the fixture are tied by text alone: the section's dataset name and each field
// in brackets must match the name given to setDataset and the columns of the table. The column
// widths add up to the 190 used by titles and lines (20 + 35 + 55 + 25 + 25 + 30), so widening one
// means narrowing another. The groups follow CONDUCENTE, which is why the rows must come with each
// driver's rows together.
const char *const Template = R"(<report name="Bench">
  <style name="default" size="8"/>
  <style name="th" bold="true" fill="#dde4ee" border="0.1"/>
  <page name="Pagina1" margins="10 10 10 10">
    <title height="14">
      <text x="0" y="0" width="190" height="8" size="14" bold="true" align="center">Attività dei conducenti</text>
      <text x="0" y="8" width="190" height="5" align="center">Periodo dal [DAL] al [AL]</text>
    </title>
    <pageHeader height="8">
      <text x="0" y="0" width="95" height="5" bold="true">[RAGSOC]</text>
      <text x="95" y="0" width="95" height="5" align="right">[INDIRIZZO] - [CITTA]</text>
      <line x="0" y="6" width="190" height="0"/>
    </pageHeader>
    <pageFooter height="8">
      <text x="0" y="2" width="140" height="5" size="7">[FOOTER]</text>
      <text x="140" y="2" width="50" height="5" size="7" align="right">Pagina [PAGE] di [PAGES]</text>
    </pageFooter>
    <section name="Attivita" dataset="Attivita">
      <header height="6">
        <text x="0" y="0" width="20" height="6" style="th">Codice</text>
        <text x="20" y="0" width="35" height="6" style="th">Inizio</text>
        <text x="55" y="0" width="55" height="6" style="th">Attività</text>
        <text x="110" y="0" width="25" height="6" style="th" align="right">Durata</text>
        <text x="135" y="0" width="25" height="6" style="th" align="right">Km</text>
        <text x="160" y="0" width="30" height="6" style="th" align="right">Multa</text>
      </header>
      <groupHeader field="CONDUCENTE" height="7">
        <text x="0" y="1" width="190" height="6" bold="true" wrap="false">Conducente: [Attivita."CONDUCENTE"] - [GetEventFaultDescr(Attivita."EVENTO")]</text>
      </groupHeader>
      <data height="5.8">
        <text x="0" y="0" width="20" height="5.8">[Attivita."CODICE"]</text>
        <text x="20" y="0" width="35" height="5.8" format="dd/mm/yyyy hh:nn">[Attivita."INIZIO"]</text>
        <text x="55" y="0" width="55" height="5.8">[Attivita."ATTIVITA"]</text>
        <text x="110" y="0" width="25" height="5.8" align="right">[HM(Attivita."MINUTI")]</text>
        <text x="135" y="0" width="25" height="5.8" align="right">[Attivita."KM"]</text>
        <text x="160" y="0" width="30" height="5.8" align="right" format="#,##0.00">[Attivita."MULTA"]</text>
      </data>
      <groupFooter field="CONDUCENTE" height="6">
        <text x="55" y="0" width="55" height="6" italic="true">Totale ([COUNT(Attivita)] righe)</text>
        <text x="110" y="0" width="25" height="6" italic="true" align="right">[HM(SUM(Attivita."MINUTI"))]</text>
        <text x="135" y="0" width="25" height="6" italic="true" align="right">[SUM(Attivita."KM")]</text>
        <text x="160" y="0" width="30" height="6" italic="true" align="right" format="#,##0.00">[SUM(Attivita."MULTA")]</text>
      </groupFooter>
      <footer height="8">
        <text x="55" y="2" width="55" height="6" bold="true">Totale generale</text>
        <text x="110" y="2" width="25" height="6" bold="true" align="right">[HM(SUM(Attivita."MINUTI"))]</text>
      </footer>
    </section>
  </page>
</report>)";

// Builds the same rows on each run, from the row number and without random values, so that figures
// of different runs can be compared.
MemTable fixture()
{
    // The order of the columns is the order of the values in append below; a column added here
    // needs its value at the same place there.
    MemTable t(QStringLiteral("mtAttivita"), {{QStringLiteral("CODICE"), MemTable::Type::Text},
                                              {QStringLiteral("CONDUCENTE"), MemTable::Type::Text},
                                              {QStringLiteral("INIZIO"), MemTable::Type::DateTime},
                                              {QStringLiteral("ATTIVITA"), MemTable::Type::Text},
                                              {QStringLiteral("MINUTI"), MemTable::Type::Int},
                                              {QStringLiteral("KM"), MemTable::Type::Int},
                                              {QStringLiteral("MULTA"), MemTable::Type::Double},
                                              {QStringLiteral("EVENTO"), MemTable::Type::Int}});
    // These names hold accented letters as UTF-8, hence fromUtf8 in the loop.
    const char *const names[] = {"Guida", "Lavoro", "Disponibilità", "Interruzione/Riposo"};
    t.reserve(Rows);
    // Rows start 45 minutes apart (2700 s), so the last one, number 1999, begins on 2 May 2024 at
    // 17:15, within the period printed in the title.
    const TDateTime start = TDateTime::fromDateTime(2024, 3, 1, 6, 0);
    // Row 51, for example, gets code A00051, driver 51 / 50 + 1 = 2, the fourth activity (51 % 4 =
    // 3), 15 + 1887 % 300 = 102 minutes, 663 % 400 = 263 km, a fine of 2 * 41.5 = 83.0 and event
    // 51. Integer division keeps the drivers in ascending blocks of 50, and the event number stays
    // between 0 and 63.
    for (int i = 0; i < Rows; ++i)
        t.append({QStringLiteral("A%1").arg(i, 5, 10, QChar(u'0')), QStringLiteral("CONDUCENTE %1").arg(i / 50 + 1),
                  start.addSecs(int64_t(i) * 2700), QString::fromUtf8(names[i % 4]), 15 + (i * 37) % 300, (i * 13) % 400,
                  (i % 7) * 41.5, i % 0x40});
    return t;
}

double ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

// Processor time of the process: the figure to trust when other work shares the machine.
double cpuMs()
{
    timespec t{};
    // This clock adds up the time of all threads of the process, so a phase that works in parallel
    // can show more processor time than wall time.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// Samples of one step of the benchmark: each run adds one entry to both vectors, so they keep the
// same length and the same index means the same round.
struct Phase {
    std::vector<double> wall, cpu;
    // Hands back the result of f and records the times even when it is false; stopping on a
    // failure is left to the caller.
    template <class F>
    bool run(F &&f)
    {
        const auto t0 = Clock::now();
        const double c0 = cpuMs();
        const bool ok = f();
        wall.push_back(ms(t0));
        cpu.push_back(cpuMs() - c0);
        return ok;
    }
};

// The peak is a high-water mark that doesn't fall when memory is freed, so it covers the fixture
// and every phase run before the call. Linux gives it in kilobytes.
double peakMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before the application object, which chooses its platform plugin when constructed;
    // offscreen lets the program run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString keep = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // Removed with its contents when main returns, so without an argument the output files don't
    // outlive the run.
    QTemporaryDir tmp;
    const QDir out(keep.isEmpty() ? tmp.path() : keep);

    // Declared before the engine and therefore destroyed after it.
    const MemTable table = fixture();
    ReportEngine rep;
    installReportFunctions(rep);
    rep.setDataset(QStringLiteral("Attivita"), table);
    rep.setVariable(QStringLiteral("DAL"), QStringLiteral("01/03/2024"));
    rep.setVariable(QStringLiteral("AL"), QStringLiteral("31/05/2024"));
    QString error;
    if (!rep.loadFromText(Template, QString(), &error)) {
        std::fprintf(stderr, "bench_reports: %s\n", qPrintable(error));
        return 1;
    }

    Phase prepare, pdf, xlsx;
    for (int round = 0; round < Rounds; ++round) {
        // The report is prepared anew each round, and both writers then work on that same prepared
        // result, so neither of their times includes the preparing.
        prepare.run([&] { return rep.prepareReport(); });
        // A failed PDF skips the .xlsx through the short circuit, and either failure ends the
        // program before any figure is printed.
        if (!pdf.run([&] { return writeReportPdf(rep.prepared(), out.filePath(QStringLiteral("bench.pdf")), &error); }) ||
            !xlsx.run([&] { return writeReportXlsx(rep.prepared(), out.filePath(QStringLiteral("bench.xlsx")), &error); })) {
            std::fprintf(stderr, "bench_reports: %s\n", qPrintable(error));
            return 1;
        }
    }
    std::printf("reports rows %d\n", Rows);
    std::printf("reports pages %d\n", rep.prepared().pageCount());
    std::printf("reports prepare median_ms %.1f\n", median(prepare.wall));
    std::printf("reports pdf_write median_ms %.1f\n", median(pdf.wall));
    std::printf("reports xlsx_write median_ms %.1f\n", median(xlsx.wall));
    // A sum of two medians, not the median of each round's total: with prepare times 1, 2, 9 and
    // PDF times 9, 1, 2 it gives 4, while the totals 10, 3, 11 have the median 10.
    std::printf("reports prepare_and_pdf median_ms %.1f\n", median(prepare.wall) + median(pdf.wall));
    std::printf("reports prepare_and_xlsx median_ms %.1f\n", median(prepare.wall) + median(xlsx.wall));
    std::printf("reports prepare_and_pdf median_cpu_ms %.1f\n", median(prepare.cpu) + median(pdf.cpu));
    std::printf("reports prepare_and_xlsx median_cpu_ms %.1f\n", median(prepare.cpu) + median(xlsx.cpu));
    std::printf("reports pdf_size_kb %.0f\n", QFileInfo(out.filePath(QStringLiteral("bench.pdf"))).size() / 1024.0);
    std::printf("reports peak_rss_mb %.1f\n", peakMb());
    return 0;
}
