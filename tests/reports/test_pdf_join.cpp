// PDFs painted in runs of pages on worker threads and joined into one: the same pages, texts,
// page numbers, pictures and drawings as one document painted at once, valid for poppler; the
// joiner's refusals.

#include "ReportFixture.h"
#include "core/Interaction.h"
#include "reports/PagePainter.h"
#include "reports/PdfJoin.h"
#include "reports/PdfOutput.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>

namespace {

// The runs of the outputs made while it lives.
struct ScopedPagesPerPart {
    explicit ScopedPagesPerPart(int pages) { PdfOutput::setPagesPerPart(pages); }
    ~ScopedPagesPerPart() { PdfOutput::setPagesPerPart(0); }
};

// A vector drawing with a text of its own, as the activity chart stores its days.
QByteArray drawingBytes(QColor color)
{
    QPicture picture;
    {
        QPainter p(&picture);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(0, 0, 40, 60));
        p.fillRect(QRect(4, 4, 32, 30), color);
        p.setPen(Qt::black);
        p.drawLine(0, 59, 39, 0);
        p.drawText(QRect(0, 40, 40, 20), Qt::AlignCenter, QStringLiteral("Vett"));
    }
    return QByteArray(picture.data(), int(picture.size()));
}

// What poppler says on its standard error while rendering every page (empty: nothing to say),
// and the pages rendered.
struct Rendered {
    QString complaints;
    std::vector<QImage> pages;
};

Rendered render(const QString &pdf, const QString &folder)
{
    QDir().mkpath(folder);
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("40"), pdf, folder + QStringLiteral("/p")});
    Rendered r;
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        r.complaints = QStringLiteral("pdftoppm failed");
        return r;
    }
    r.complaints = QString::fromUtf8(p.readAllStandardError()).trimmed();
    const QStringList files = QDir(folder).entryList({QStringLiteral("p-*.png")}, QDir::Files, QDir::Name);
    for (const QString &f : files)
        r.pages.push_back(QImage(QDir(folder).filePath(f)).convertToFormat(QImage::Format_RGB32));
    return r;
}

class PdfJoinTest : public ReportFixture {
protected:
    // Two subjects of a batch, streamed: the trips with pictures (BIANCHI, VERDI) and drawings
    // (ROSSI), then the same trips for June.
    void prepareBatch()
    {
        for (int row = 0; row < trips.rowCount(); ++row) {
            if (std::get<QString>(trips.value(row, QStringLiteral("CONDUCENTE"))) == u"ROSSI")
                trips.setValue(row, QStringLiteral("FOTO"), drawingBytes(row % 2 ? Qt::darkGreen : Qt::magenta));
        }
        rep.setDataset(QStringLiteral("Viaggi"), trips);
        rep.setStreaming(true);
        ASSERT_TRUE(rep.loadTemplate(QStringLiteral("Completo")));
        rep.setVariable(QStringLiteral("DAL"), QStringLiteral("01/05/2024"));
        ASSERT_TRUE(rep.prepareReport(true));
        rep.setVariable(QStringLiteral("DAL"), QStringLiteral("01/06/2024"));
        ASSERT_TRUE(rep.prepareReport(false));
    }

    QString written(const QString &name, int pagesPerPart)
    {
        prepareBatch();
        ScopedPagesPerPart parts(pagesPerPart);
        const QString pdf = folder(name);
        QString error;
        EXPECT_TRUE(writeReportPdf(rep, pdf, &error)) << error.toStdString();
        return pdf;
    }

    static int occurrences(const QString &pdf, const QByteArray &what)
    {
        QFile f(pdf);
        return f.open(QIODevice::ReadOnly) ? int(f.readAll().count(what)) : -1;
    }

    ScriptedInteraction ui;
    ScopedInteraction uiGuard{&ui};
};

TEST_F(PdfJoinTest, runsOnThreadsShowTheSamePagesAsOneDocument)
{
    const QString whole = written(QStringLiteral("whole.pdf"), 1000);
    const QStringList expected = pdfPages(whole);
    const int n = int(expected.size());
    ASSERT_GE(n, 8);
    const Rendered reference = render(whole, folder(QStringLiteral("whole")));
    ASSERT_TRUE(reference.complaints.isEmpty()) << reference.complaints.toStdString();
    ASSERT_EQ(int(reference.pages.size()), n);
    EXPECT_EQ(occurrences(whole, "/Type /Pages"), 2); // one run: its tree below the root
    // Each subject longer than a run: runs begin and end in the middle of a subject.
    const int june = int(std::find_if(expected.begin(), expected.end(),
                                      [](const QString &p) { return p.contains(QStringLiteral("Periodo dal 01/06/2024")); }) -
                         expected.begin());
    ASSERT_GT(june, 3);
    ASSERT_GT(n - june, 3);

    for (int pagesPerPart : {1, 2, 3}) {
        SCOPED_TRACE(pagesPerPart);
        const QString pdf = written(QStringLiteral("parts%1.pdf").arg(pagesPerPart), pagesPerPart);
        const QStringList pages = pdfPages(pdf);
        EXPECT_EQ(pages, expected);
        int numbered = 0; // all but the chart pages, which have a layout of their own
        for (int i = 0; i < pages.size(); ++i) {
            if (!pages[i].contains(QStringLiteral("GRAFICO VELOCITA"))) {
                EXPECT_TRUE(pages[i].contains(QStringLiteral("Pagina %1 di %2").arg(i + 1).arg(n))) << "page " << i + 1;
                ++numbered;
            }
        }
        EXPECT_EQ(numbered, n - 2);
        const QMap<QString, QString> info = pdfInfo(pdf);
        EXPECT_EQ(info.value(QStringLiteral("Pages")).toInt(), n);
        EXPECT_EQ(info.value(QStringLiteral("Title")), QStringLiteral("Cronarca Export"));
        EXPECT_EQ(info.value(QStringLiteral("Subject")), QStringLiteral("Cronarca Export"));
        EXPECT_EQ(info.value(QStringLiteral("Author")), QStringLiteral("Cronarca"));
        EXPECT_EQ(info.value(QStringLiteral("Creator")), QStringLiteral("Cronarca"));
        // One catalog and information dictionary; a branch of the page tree for each run.
        EXPECT_EQ(occurrences(pdf, "/Type /Catalog"), 1);
        EXPECT_EQ(occurrences(pdf, "/Author"), 1);
        EXPECT_GE(occurrences(pdf, "/Type /Pages"), n / 3 + 1);
        // The logo and the drivers' photos on the pages of every run: each stored once.
        EXPECT_EQ(occurrences(pdf, "/Subtype /Image"), occurrences(whole, "/Subtype /Image"));

        const Rendered r = render(pdf, folder(QStringLiteral("parts%1").arg(pagesPerPart)));
        EXPECT_TRUE(r.complaints.isEmpty()) << r.complaints.toStdString();
        ASSERT_EQ(r.pages.size(), reference.pages.size());
        for (size_t i = 0; i < r.pages.size(); ++i)
            EXPECT_TRUE(r.pages[i] == reference.pages[i]) << "page " << i + 1 << " looks different";
    }
}

// Pages kept for the preview hold drawings the preview paints too: written from them, the
// drawings are painted from copies, and the kept report is as it was.
TEST_F(PdfJoinTest, keptPagesAreWrittenInRunsAndStayAsTheyWere)
{
    const QString whole = written(QStringLiteral("whole.pdf"), 1000);
    rep.setStreaming(false);
    rep.setVariable(QStringLiteral("DAL"), QStringLiteral("01/05/2024")); // the batch's first subject again
    ASSERT_TRUE(rep.prepareReport(true));
    rep.setVariable(QStringLiteral("DAL"), QStringLiteral("01/06/2024"));
    ASSERT_TRUE(rep.prepareReport(false));
    const int kept = rep.prepared().pageCount();
    ScopedPagesPerPart parts(2);
    const QString pdf = folder(QStringLiteral("kept.pdf"));
    for (int i = 0; i < 2; ++i) // twice: the pages are still whole after the first time
        ASSERT_TRUE(writeReportPdf(rep.prepared(), pdf));
    EXPECT_EQ(rep.prepared().pageCount(), kept);
    EXPECT_EQ(pdfPages(pdf), pdfPages(whole));
    const Rendered a = render(whole, folder(QStringLiteral("a"))), b = render(pdf, folder(QStringLiteral("b")));
    ASSERT_EQ(a.pages.size(), b.pages.size());
    for (size_t i = 0; i < a.pages.size(); ++i)
        EXPECT_TRUE(a.pages[i] == b.pages[i]) << "page " << i + 1;
}

QByteArray onePagePdf(const QString &text)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        QPainter p(&writer);
        p.drawText(QPointF(500, 500), text);
    }
    return bytes;
}

TEST_F(PdfJoinTest, whatIsNotAWholeDocumentIsRefusedAndTheRestStays)
{
    PdfJoin join("\n/Author (Cronarca)");
    EXPECT_TRUE(join.finish().isEmpty());
    const QByteArray first = onePagePdf(QStringLiteral("Prima"));
    const QByteArray refused[] = {QByteArray("not a pdf"), first.left(first.size() / 2), QByteArray(first).replace("/Root", "/Rxxx")};
    for (const QByteArray &bytes : refused) {
        QString error;
        EXPECT_FALSE(join.append(bytes, &error));
        EXPECT_TRUE(error.startsWith(QStringLiteral("documento PDF non riconosciuto"))) << error.toStdString();
    }
    EXPECT_EQ(join.documentCount(), 0);
    ASSERT_TRUE(join.append(first));
    EXPECT_FALSE(join.append(onePagePdf(QStringLiteral("Seconda")).replace("/Count 1", "/Cxxxx 1")));
    ASSERT_TRUE(join.append(onePagePdf(QStringLiteral("Terza"))));
    EXPECT_EQ(join.pageCount(), 2);
    QFile out(folder(QStringLiteral("joined.pdf")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(join.finish());
    out.close();
    const QStringList pages = pdfPages(out.fileName());
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pages[0].trimmed(), QStringLiteral("Prima"));
    EXPECT_EQ(pages[1].trimmed(), QStringLiteral("Terza"));
    EXPECT_EQ(pdfInfo(out.fileName()).value(QStringLiteral("Author")), QStringLiteral("Cronarca"));
    EXPECT_TRUE(render(out.fileName(), folder(QStringLiteral("joined"))).complaints.isEmpty());
}

} // namespace
