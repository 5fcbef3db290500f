// The engine on the "Completo" template: bands, page breaks, groups, sums, visibility,
// pictures, charts, the accumulation of several subjects and the streamed outputs, checked on
// the written PDF; data bands chosen row by row.

#include "ReportFixture.h"
#include "core/Interaction.h"
#include "reports/PagePainter.h"
#include "reports/ReportOutputs.h"
#include "reports/XlsxExport.h"

#include <QPainter>

#include <QRegularExpression>
#include <algorithm>

namespace {

// Tests share one path: a template is loaded into rep, prepareReport lays it out as pages of
// items, and the checks read either those items or the text taken back from a written PDF. The
// template loaded, the hidden sections and the variables set stay in rep between calls, so the
// order of calls within a test matters.
class ReportEngineTest : public ReportFixture {
protected:
    // Loads, prepares and writes the report; the pages' text as pdftotext reads it back.
    QStringList preparedPdfPages()
    {
        // A template the test has already loaded is kept, with its hidden sections and pages;
        // loading here again would show them all. "Completo" is only the default for tests that
        // load nothing themselves.
        if (!rep.isLoaded())
            EXPECT_TRUE(rep.loadTemplate(QStringLiteral("Completo"))) << rep.lastError().toStdString();
        EXPECT_TRUE(rep.prepareReport());
        return writtenPages();
    }

    // Writes what rep holds without preparing again, so pages accumulated by several prepareReport
    // calls reach the PDF as they are.
    QStringList writtenPages()
    {
        const QString pdf = folder(QStringLiteral("out.pdf"));
        QString error;
        // The checks here are EXPECT and not ASSERT because a fatal assertion can only be used in
        // a function returning void, and this one returns the pages.
        EXPECT_TRUE(writeReportPdf(rep.prepared(), pdf, &error)) << error.toStdString();
        const QStringList pages = pdfPages(pdf);
        // The page count is compared twice, once with the figure the PDF declares and once with
        // the number of page texts read back, so that a failure of the text reading alone can be
        // told from a wrong document.
        EXPECT_EQ(pdfInfo(pdf).value(QStringLiteral("Pages")).toInt(), rep.prepared().pageCount());
        EXPECT_EQ(pages.size(), rep.prepared().pageCount()) << "pdftotext missing? scripts/setup installs poppler-utils";
        return pages;
    }

    // QString::count returns a qsizetype; the cast lets EXPECT_EQ compare it with plain int
    // literals.
    static int count(const QString &text, const QString &what) { return int(text.count(what)); }

    // The first prepared page painted on white, k pixels a millimetre.
    QImage firstPagePainted(double k) const
    {
        // An A4 sheet, so a point in millimetres times k is its pixel: with k = 4 the image is 840
        // x 1188 and x = 20 mm is column 80. The new image has undefined contents until it is
        // filled.
        QImage page(int(210 * k), int(297 * k), QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        paintPreparedPage(painter, rep.prepared(), 0, k);
        // The painter must let go of the image before it is returned: its destructor would run
        // only after the return value has been made.
        painter.end();
        return page;
    }

    // Declared before the guard, which takes its address: members are built in this order and
    // destroyed in reverse, so the guard never outlives the object it points to.
    ScriptedInteraction ui;
    ScopedInteraction uiGuard{&ui};
};

TEST_F(ReportEngineTest, everyBandKindPrintsInItsPlace)
{
    const QStringList pages = preparedPdfPages();
    // Fatal, because the checks below index pages[0] and the loops rely on n - 1 being positive.
    ASSERT_GE(pages.size(), 4);
    // Joined in page order, so a larger index in the joined text means further on in the report,
    // across page breaks too.
    const QString all = pages.join(u'\f');
    const int n = int(pages.size());

    // A count of exactly 1 over the whole report shows that the title is not repeated on the
    // following pages.
    EXPECT_EQ(count(all, QStringLiteral("TITOLO RAPPORTO Trasporti Rossi Srl")), 1);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("TITOLO RAPPORTO")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Periodo dal 01/05/2024 al 31/05/2024")));
    for (int i = 0; i < n - 1; ++i) { // the chart page has its own layout
        EXPECT_EQ(count(pages[i], QStringLiteral("INTESTAZIONE PAGINA")), 1) << "page " << i + 1;
        // The total counts the chart page although that page is not checked here: with n = 4 the
        // loop expects "Pagina 1 di 4" to "Pagina 3 di 4".
        EXPECT_TRUE(pages[i].contains(QStringLiteral("Pagina %1 di %2").arg(i + 1).arg(n))) << "page " << i + 1;
        EXPECT_TRUE(pages[i].contains(QStringLiteral("Piede aziendale"))) << "page " << i + 1;
    }
    // Every row once, in order, numbered within the section.
    int last = -1;
    for (int code = 1; code <= 3 * TripsPerDriver; ++code) {
        // The number is padded to three digits: 1 gives R001, 42 gives R042.
        const QString c = QStringLiteral("R%1").arg(code, 3, 10, QChar(u'0'));
        EXPECT_EQ(count(all, c), 1) << c.toStdString();
        const int at = int(all.indexOf(c));
        // A code that is missing has index -1 and fails this check too, since last starts at -1.
        // After the loop last is the position of the final row, which the footer must follow.
        EXPECT_GT(at, last) << c.toStdString();
        last = at;
    }
    EXPECT_TRUE(all.contains(QStringLiteral("01/05/2024")));
    EXPECT_TRUE(all.contains(QStringLiteral("1.234,00")) || all.contains(QStringLiteral("37,50")));

    const int footer = int(all.indexOf(QStringLiteral("Totale viaggi:")));
    const int eventsHeader = int(all.indexOf(QStringLiteral("COLONNE EVENTI")));
    const int summary = int(all.indexOf(QStringLiteral("RIEPILOGO")));
    // A chain of positions: row, footer, events header, event, summary. As each must be greater
    // than the one before, a text not found (-1) breaks the chain instead of passing unnoticed.
    EXPECT_LT(last, footer);
    EXPECT_LT(footer, eventsHeader);
    EXPECT_LT(eventsHeader, int(all.indexOf(QStringLiteral("Evento Guida senza carta"))));
    EXPECT_LT(int(all.indexOf(QStringLiteral("Evento Guida senza carta"))), summary);
    // The grand totals are compared with kmOf for an empty driver name; the tests of single groups
    // pass a driver's name instead.
    EXPECT_TRUE(all.contains(QStringLiteral("RIEPILOGO km %1 eventi 2").arg(kmOf(QString()))));
    EXPECT_TRUE(all.contains(QStringLiteral("Totale viaggi: km %1 righe %2 massimo %3")
                                 .arg(kmOf(QString())).arg(3 * TripsPerDriver).arg(100 + 3 * TripsPerDriver)));
    // A section without rows is absent.
    EXPECT_FALSE(all.contains(QStringLiteral("COLONNE VUOTO")));
    EXPECT_TRUE(pages.last().contains(QStringLiteral("GRAFICO VELOCITA")));
}

TEST_F(ReportEngineTest, groupsHaveHeadersAndTheirOwnSums)
{
    const QString all = preparedPdfPages().join(u'\f');
    int previous = -1;
    // The order of the names is the order expected in the report: previous holds where the last
    // total was found, and each total must come after it.
    for (const QString driver : {QStringLiteral("BIANCHI"), QStringLiteral("ROSSI"), QStringLiteral("VERDI")}) {
        EXPECT_EQ(count(all, QStringLiteral("Conducente: ") + driver), 1) << driver.toStdString();
        // QString::number writes a decimal point whatever the locale, while the report prints a
        // comma, so 12.5 has to become "12,50" before the comparison.
        const QString total = QStringLiteral("Totale %1: km %2 multe %3 righe %4")
                                  .arg(driver).arg(kmOf(driver)).arg(QString::number(finesOf(driver), 'f', 2).replace(u'.', u','))
                                  .arg(TripsPerDriver);
        const int at = int(all.indexOf(total));
        EXPECT_GE(at, 0) << total.toStdString();
        EXPECT_GT(at, previous);
        // Header before total, and the totals in order: together with the single header for each
        // driver this shows that the groups do not mix.
        EXPECT_LT(int(all.indexOf(QStringLiteral("Conducente: ") + driver)), at);
        previous = at;
    }
}

TEST_F(ReportEngineTest, rowsThatDoNotFitMoveOnAndTheHeadersRepeat)
{
    const QStringList pages = preparedPdfPages();
    const PreparedReport &r = rep.prepared();
    // The fixture's data fill more than two pages: each of them has the column header.
    int pagesWithRows = 0;
    for (int i = 0; i < pages.size(); ++i) {
        // Pages without a trip row, such as the chart page, need no column header and are skipped.
        if (!pages[i].contains(QRegularExpression(QStringLiteral("R\\d\\d\\d"))))
            continue;
        ++pagesWithRows;
        EXPECT_EQ(count(pages[i], QStringLiteral("COLONNE VIAGGI")), 1) << "page " << i + 1;
    }
    // With three pages of rows at least two are continuations, so the loop above has checked
    // repeated headers and not only the first one.
    EXPECT_GE(pagesWithRows, 3);
    // A group header always has its first row below it on the same page.
    for (int i = 0; i < r.pageCount(); ++i) {
        const auto &items = r.pages[size_t(i)].items;
        for (size_t k = 0; k < items.size(); ++k) {
            if (!items[k].text.startsWith(QStringLiteral("Conducente: ")))
                continue;
            // The search runs from the header to the end of the page's items, so other items of
            // the group header may stand between it and the row. The header cannot match itself:
            // the pattern asks for a whole text like "R001".
            const bool rowFollows = std::any_of(items.begin() + ptrdiff_t(k), items.end(), [](const PageItem &it) {
                return it.text.contains(QRegularExpression(QStringLiteral("^R\\d\\d\\d$")));
            });
            EXPECT_TRUE(rowFollows) << items[k].text.toStdString() << " alone on page " << i + 1;
        }
    }
    // Nothing but the page footer is drawn below the printable height of the data pages.
    const double footerTop = 297 - 10 - 10;
    // The last page is left out because it is the landscape chart page, where a limit taken from a
    // height of 297 mm does not apply.
    for (int i = 0; i < r.pageCount() - 1; ++i) {
        for (const PageItem &item : r.pages[size_t(i)].items) {
            // Only the footer's texts are exempt, recognised by their wording; a line, a rectangle
            // or a picture below the limit still fails.
            if (item.kind == PageItem::Kind::Text && (item.text.startsWith(QStringLiteral("Pagina")) || item.text == ActiveUser.ReportFooter))
                continue;
            // The small tolerance absorbs the rounding of positions added up band after band in
            // floating point.
            EXPECT_LE(item.rect.bottom(), footerTop + 1e-6) << "page " << i + 1 << " " << item.text.toStdString();
        }
    }
}

TEST_F(ReportEngineTest, hiddenSectionsAndPagesAreLeftOut)
{
    ASSERT_TRUE(rep.loadTemplate(QStringLiteral("Completo")));
    // A first run with everything visible gives the page count to compare with; it must come
    // before the two calls that hide parts.
    const int withAll = [&] {
        rep.prepareReport();
        return rep.prepared().pageCount();
    }();
    rep.SetSectionVisible(QStringLiteral("Eventi"), false);
    rep.SetPageVisible(QStringLiteral("Grafico"), false);
    // The template is already loaded, so the helper only prepares and writes it and the hidden
    // parts stay hidden.
    QString all = preparedPdfPages().join(u'\f');
    EXPECT_FALSE(all.contains(QStringLiteral("COLONNE EVENTI")));
    EXPECT_FALSE(all.contains(QStringLiteral("Evento ")));
    EXPECT_FALSE(all.contains(QStringLiteral("GRAFICO VELOCITA")));
    // One page fewer: the chart page goes, and the missing event rows do not change the number of
    // the others. It also shows that a prepareReport without arguments replaces the earlier pages
    // instead of adding to them.
    EXPECT_EQ(rep.prepared().pageCount(), withAll - 1);
    // Only the header hidden: the rows still print.
    rep.SetSectionVisible(QStringLiteral("Eventi"), true);
    // Visibility works both ways on the same loaded template: Eventi comes back, while hiding
    // Viaggi takes away its rows (R001) along with its column header.
    rep.SetSectionVisible(QStringLiteral("Viaggi"), false);
    all = preparedPdfPages().join(u'\f');
    EXPECT_TRUE(all.contains(QStringLiteral("Evento Guida senza carta")));
    EXPECT_FALSE(all.contains(QStringLiteral("R001")));
    EXPECT_FALSE(all.contains(QStringLiteral("COLONNE VIAGGI")));
    // A template loaded again starts with everything visible.
    ASSERT_TRUE(rep.loadTemplate(QStringLiteral("Completo")));
    // The chart page was hidden at the start of the test and never shown again, so only the reload
    // can have brought it back.
    EXPECT_TRUE(preparedPdfPages().join(u'\f').contains(QStringLiteral("GRAFICO VELOCITA")));
}

TEST_F(ReportEngineTest, picturesFromFilesAndFieldsKeepTheirProportions)
{
    ASSERT_TRUE(rep.loadTemplate(QStringLiteral("Completo")));
    ASSERT_TRUE(rep.prepareReport());
    // The pointers refer to items inside rep.prepared(), so they hold only until the report is
    // prepared again.
    std::vector<const PageItem *> images;
    for (const PreparedPage &p : rep.prepared().pages)
        for (const PageItem &i : p.items)
            if (i.kind == PageItem::Kind::Image)
                images.push_back(&i);
    ASSERT_EQ(images.size(), 4u); // the logo and one photo a driver
    // Logo 200x100 in a 30x20 frame at (10,10): 30x15, centred vertically.
    EXPECT_NEAR(images[0]->rect.width(), 30, 1e-6);
    // The scale is the smaller of 30/200 = 0.15 and 20/100 = 0.2, which fills the width and gives
    // 100 x 0.15 = 15 mm of height.
    EXPECT_NEAR(images[0]->rect.height(), 15, 1e-6);
    // The picture leaves 5 mm of the 20 mm frame free and half of it goes above: 10 + 2.5 = 12.5.
    EXPECT_NEAR(images[0]->rect.top(), 12.5, 1e-6);
    // Photos 40x60 in 10x10 frames.
    EXPECT_NEAR(images[1]->rect.height(), 10, 1e-6);
    // Here the height decides the scale, so the width is about 6.67 mm. The factor 10.0 keeps the
    // division out of integer arithmetic, which would give 6.
    EXPECT_NEAR(images[1]->rect.width(), 10.0 * 40 / 60, 1e-6);
    // Images are collected in page and item order, so 1 and 3 are the first and the last driver's
    // photos; their different colours show that each group draws its own picture.
    EXPECT_EQ(images[1]->image.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(images[3]->image.pixelColor(0, 0), QColor(Qt::blue));

    const QString pdf = folder(QStringLiteral("img.pdf"));
    ASSERT_TRUE(writeReportPdf(rep.prepared(), pdf));
    const QStringList list = runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(u'\n', Qt::SkipEmptyParts);
    // At least, and not exactly, four: pdfimages lists a transparency mask as an entry of its own.
    EXPECT_GE(list.size() - 2, 4) << list.join(u'\n').toStdString(); // two heading lines
}

TEST_F(ReportEngineTest, chartsDrawTheirDatasetWithAxisLabels)
{
    const QStringList pages = preparedPdfPages();
    const PreparedPage &chartPage = rep.prepared().pages.back();
    EXPECT_GT(chartPage.size.width(), chartPage.size.height()); // landscape
    int polylines = 0, bars = 0;
    for (const PageItem &i : chartPage.items) {
        if (i.kind == PageItem::Kind::Polyline) {
            ++polylines;
            // One point for each value of the dataset, none dropped or merged in the drawing.
            EXPECT_EQ(i.points.size(), 600);
        }
        // Only filled rectangles count as bars, so an outline drawn as an unfilled one does not
        // disturb the total, which must be one bar a trip.
        if (i.kind == PageItem::Kind::Rect && i.fill.isValid())
            ++bars;
    }
    EXPECT_EQ(polylines, 1);
    EXPECT_EQ(bars, 3 * TripsPerDriver);
    for (int h = 0; h < 10; ++h)
        EXPECT_TRUE(pages.last().contains(QStringLiteral("%1:00").arg(h, 2, 10, QChar(u'0')))) << h;
    // The 600 points take labels from 00:00 to 09:00; at one point a minute 10:00 would fall on
    // position 600, one past the last, which is 599.
    EXPECT_FALSE(pages.last().contains(QStringLiteral("10:00")));
    EXPECT_TRUE(pages.last().contains(QStringLiteral("Km per viaggio")));
}

TEST_F(ReportEngineTest, severalSubjectsAccumulateUntilAReportClears)
{
    ASSERT_TRUE(rep.loadTemplate(QStringLiteral("Completo")));
    ASSERT_TRUE(rep.prepareReport(true));
    const int one = rep.prepared().pageCount();
    // Pages already laid out keep the old date: the new value is used only by the next
    // prepareReport.
    rep.setVariable(QStringLiteral("DAL"), QStringLiteral("01/06/2024"));
    ASSERT_TRUE(rep.prepareReport(false));
    EXPECT_EQ(rep.prepared().pageCount(), 2 * one);
    // preparedPdfPages would prepare the report again and drop the accumulated pages, so the pages
    // held are written directly.
    const QStringList pages = writtenPages();
    ASSERT_EQ(pages.size(), 2 * one);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Periodo dal 01/05/2024")));
    EXPECT_TRUE(pages[one].contains(QStringLiteral("Periodo dal 01/06/2024")));
    // Numbering runs on over the subjects and the total covers both: with 4 pages each, the second
    // subject begins with "Pagina 5 di 8".
    EXPECT_TRUE(pages[one].contains(QStringLiteral("Pagina %1 di %2").arg(one + 1).arg(2 * one)));
    ASSERT_TRUE(rep.prepareReport(true));
    EXPECT_EQ(rep.prepared().pageCount(), one);
}

TEST_F(ReportEngineTest, aSectionMayPrintWithoutRows)
{
    QFile f(folder(QStringLiteral("report/Completo.crr")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray xml = f.readAll();
    // The replacement needs these exact bytes in the template, with dataset as the last attribute
    // of its tag. If they are not found the text stays as it was, and the last check fails.
    xml.replace("dataset=\"Vuoto\">", "dataset=\"Vuoto\" printIfEmpty=\"true\">");
    QString error;
    ASSERT_TRUE(rep.loadFromText(xml, dir.path(), &error)) << error.toStdString();
    // The edited text counts as the loaded template, so the helper does not load the file from
    // disk over it.
    EXPECT_TRUE(preparedPdfPages().join(u'\f').contains(QStringLiteral("COLONNE VUOTO")));
}

TEST_F(ReportEngineTest, stretchedTextsGrowTheirBand)
{
    // The event rows are replaced before the report is prepared, so these two are the only ones in
    // the section.
    events.clear();
    const QString longText = QStringLiteral("parola ").repeated(120).trimmed();
    events.append({longText});
    events.append({QStringLiteral("DOPO")});
    ASSERT_TRUE(rep.loadTemplate(QStringLiteral("Completo")));
    ASSERT_TRUE(rep.prepareReport());
    const PageItem *tall = nullptr, *after = nullptr;
    for (const PreparedPage &p : rep.prepared().pages)
        for (const PageItem &i : p.items) {
            if (i.text.startsWith(QStringLiteral("Evento parola")))
                tall = &i;
            if (i.text == u"Evento DOPO")
                after = &i;
        }
    ASSERT_TRUE(tall && after);
    EXPECT_GT(tall->rect.height(), 10); // several lines at 9 points in 19 cm
    // The next row starts where the tall one ends: the band has taken the height of its text, so
    // nothing overlaps and no gap is left.
    EXPECT_NEAR(after->rect.top(), tall->rect.bottom(), 0.01);
}

TEST_F(ReportEngineTest, textsLongerThanTheirFrameAreCutAtTheFrame)
{
    // The same text twice in equal frames, the first cut and the second stretched. With no margins
    // and the title at the top of the page, x and y are also millimetres of the sheet.
    const QByteArray xml = "<report><page margins='0'><title height='40'>"
                           "<text x='20' y='15' width='30' height='6' size='12'>una riga lunga che non entra nella cornice e va a capo</text>"
                           "<text x='20' y='30' width='30' height='6' size='12' stretch='true'>una riga lunga che non entra nella cornice e va a capo</text>"
                           "</title></page></report>";
    QString error;
    ASSERT_TRUE(rep.loadFromText(xml, QString(), &error)) << error.toStdString();
    ASSERT_TRUE(rep.prepareReport());
    const double k = 4; // pixels a millimetre
    const QImage page = firstPagePainted(k);
    // Looks for a dark pixel in the columns of the frames, 20 to 50 mm, from top up to but not
    // including bottom: 15 to 21 mm are the pixel rows 60 to 83. Pale edges of letters do not
    // count.
    const auto inkBetween = [&](double top, double bottom) {
        for (int y = int(top * k); y < int(bottom * k); ++y)
            for (int x = int(20 * k); x < int(50 * k); ++x)
                if (qGray(page.pixel(x, y)) < 128)
                    return true;
        return false;
    };
    // Asked first, because on an empty page the two checks that find no ink would pass as well.
    EXPECT_TRUE(inkBetween(15, 21));
    EXPECT_FALSE(inkBetween(5, 15));  // nothing spills above the cut frame
    EXPECT_FALSE(inkBetween(21, 30)); // nor below it
    // The stretched copy shows all its lines below its top.
    const double stretchedBottom = rep.prepared().pages[0].items[1].rect.bottom();
    // Beyond 42 mm, the height is over 12 mm, more than twice the 6 mm declared.
    EXPECT_GT(stretchedBottom, 30 + 12);
    // The declared frame ends at 36 mm, so ink below it shows that the additional lines are
    // painted and not only measured.
    EXPECT_TRUE(inkBetween(36, stretchedBottom));
}

// A shrinking text longer than its frame prints smaller on one line, inside its frame, and
// whole; the same text without shrink is reported as cut.
TEST_F(ReportEngineTest, shrinkingTextsStayWholeOnOneLine)
{
    const QString longText = QStringLiteral("Violazioni di GIANFRANCESCO MARIA ALESSANDRO DELLA ROVERE DI MONTEBELLO - dal 01/01/2024 al 31/12/2024");
    const QByteArray xml = "<report><page margins='0'><title height='40'>"
                           "<text x='20' y='15' width='60' height='5' size='7.5' align='right' shrink='true'>" + longText.toUtf8() + "</text>"
                           "<text x='20' y='30' width='60' height='5' size='7.5' align='right'>" + longText.toUtf8() + "</text>"
                           "</title></page></report>";
    QString error;
    ASSERT_TRUE(rep.loadFromText(xml, QString(), &error)) << error.toStdString();
    ASSERT_TRUE(rep.prepareReport());
    const QStringList cut = textOverflows(rep.prepared());
    EXPECT_EQ(cut.size(), 1) << cut.join(u'\n').toStdString(); // the copy that does not shrink

    const double k = 8;
    // Shrunk letters have thin strokes that turn pale when painted small; 8 pixels a millimetre
    // and the limit of 160 below still count them as ink.
    const QImage page = firstPagePainted(k);
    const auto ink = [&](double left, double top, double right, double bottom) {
        for (int y = int(top * k); y < int(bottom * k); ++y)
            for (int x = int(left * k); x < int(right * k); ++x)
                if (qGray(page.pixel(x, y)) < 160)
                    return true;
        return false;
    };
    // The text is aligned right, so ink in the first 10 mm of the frame means that it fills the
    // width and has not been made smaller than needed.
    EXPECT_TRUE(ink(20, 15, 30, 20)) << "the shrunk text reaches the frame's left part";
    EXPECT_FALSE(ink(0, 10, 20, 25)) << "nothing left of the frame";
    // The frame ends at 20 + 60 = 80 mm.
    EXPECT_FALSE(ink(80, 10, 210, 25)) << "nothing right of it";
    // The strip stops at 28 mm, since the copy that does not shrink begins at 30.
    EXPECT_FALSE(ink(0, 20, 210, 28)) << "one line: nothing below the frame";

    const QString pdf = folder(QStringLiteral("shrink.pdf"));
    ASSERT_TRUE(writeReportPdf(rep.prepared(), pdf));
    const QStringList lines = pdfLayoutText(pdf).split(u'\n');
    // simplified() drops the spaces that the layout puts before right-aligned text; one line must
    // then equal the whole text, to the last character.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString &l) { return l.simplified() == longText; }))
        << pdfLayoutText(pdf).toStdString();
}

// Report texts carry letters, not ligature glyphs: a PDF viewer's search finds "fine" and
// "Differenza" in the text pdftotext reads as it is.
TEST_F(ReportEngineTest, pdfTextIsSearchableWithoutLigatures)
{
    const QByteArray xml = "<report><page margins='10'><title height='30'>"
                           "<text x='0' y='0' width='150' height='6'>Differenza fine affine ufficio flusso</text>"
                           "<text x='0' y='8' width='150' height='6' bold='true' italic='true'>Differenza fine</text>"
                           "</title></page></report>";
    QString error;
    ASSERT_TRUE(rep.loadFromText(xml, QString(), &error)) << error.toStdString();
    ASSERT_TRUE(rep.prepareReport());
    const QString pdf = folder(QStringLiteral("legature.pdf"));
    ASSERT_TRUE(writeReportPdf(rep.prepared(), pdf));
    const QString raw = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    ASSERT_FALSE(raw.isEmpty()) << "pdftotext missing? scripts/setup installs poppler-utils";
    EXPECT_EQ(raw.count(QStringLiteral("Differenza")), 2) << raw.toStdString();
    EXPECT_EQ(raw.count(QStringLiteral("fine")), 3) << raw.toStdString(); // "fine" twice and in "affine"
    for (const QString &word : {QStringLiteral("ufficio"), QStringLiteral("flusso")})
        EXPECT_TRUE(raw.contains(word)) << word.toStdString();
    // The Unicode range of the Latin ligatures, from ff to st. It catches those in words that are
    // not counted above.
    for (char16_t ligature = 0xFB00; ligature <= 0xFB06; ++ligature)
        EXPECT_FALSE(raw.contains(QChar(ligature))) << "ligature U+" << std::hex << int(ligature);
}

// Streamed, the outputs are the same as from kept pages, page numbers and "di N" included,
// while only the page being laid out is held.
TEST_F(ReportEngineTest, streamedOutputsEqualTheKeptPages)
{
    // The reference for everything below, so it has to be taken before streaming is switched on.
    const QStringList kept = preparedPdfPages();
    const QString keptXlsx = folder(QStringLiteral("kept.xlsx"));
    ASSERT_TRUE(writeReportXlsx(rep.prepared(), keptXlsx));

    rep.setStreaming(true);
    ASSERT_TRUE(rep.prepareReport());
    EXPECT_TRUE(rep.hasPendingReport());
    // While streaming, prepareReport only leaves the report pending: no page exists until an
    // output or layOut asks for it.
    EXPECT_EQ(rep.prepared().pageCount(), 0);
    size_t mostHeld = 0;
    PreparedReport probe;
    // The callback runs for each page laid out. A maximum of 1 means that the page before had been
    // released by then.
    ASSERT_TRUE(rep.layOut(probe, [&](const PreparedReport &r, const PreparedPage &) { mostHeld = std::max(mostHeld, r.pages.size()); }, false));
    EXPECT_EQ(mostHeld, 1u);
    // The count of pages goes on although the pages are released, so pageCount() cannot be taken
    // for pages.size().
    EXPECT_EQ(probe.pageCount(), kept.size());
    EXPECT_TRUE(probe.book.tables.empty() && probe.book.summary.empty());

    const QString pdf = folder(QStringLiteral("streamed.pdf"));
    QString error;
    // This overload takes the engine and lays the pages out while writing; afterwards rep knows
    // their number but holds none.
    ASSERT_TRUE(writeReportPdf(rep, pdf, &error)) << error.toStdString();
    EXPECT_TRUE(rep.prepared().pages.empty());
    EXPECT_EQ(rep.prepared().pageCount(), kept.size());
    EXPECT_EQ(pdfPages(pdf), kept);
    const QString xlsx = folder(QStringLiteral("streamed.xlsx"));
    // The same pending report is written again without another prepareReport: an output does not
    // use it up.
    ASSERT_TRUE(writeReportXlsx(rep, xlsx, &error)) << error.toStdString();
    // Two members are compared and not the whole files, because a zip also records times. Cells
    // refer to shared strings by index, so both the strings and the sheet must agree.
    EXPECT_EQ(zipMember(xlsx, QStringLiteral("xl/sharedStrings.xml")), zipMember(keptXlsx, QStringLiteral("xl/sharedStrings.xml")));
    EXPECT_EQ(zipMember(xlsx, QStringLiteral("xl/worksheets/sheet1.xml")),
              zipMember(keptXlsx, QStringLiteral("xl/worksheets/sheet1.xml")));
    // The output through the program's save command streams the same way.
    ASSERT_TRUE(mySaveReport(folder(QStringLiteral("saved.pdf")), rep));
    EXPECT_EQ(pdfPages(folder(QStringLiteral("saved.pdf"))), kept);
}

// Several data bands, each printed for the rows where its printIf holds: a number not 0, a
// text or a date not empty, a comparison; a row for which none holds prints nothing, and the
// rows still count.
TEST_F(ReportEngineTest, dataBandsArePrintedForTheRowsTheirConditionHolds)
{
    MemTable righe(QStringLiteral("Righe"), {{QStringLiteral("Nome"), MemTable::Type::Text},
                                            {QStringLiteral("Nota"), MemTable::Type::Text},
                                            {QStringLiteral("N"), MemTable::Type::Int},
                                            {QStringLiteral("Fine"), MemTable::Type::DateTime}});
    // Each row makes different conditions hold: A has 0, no note and no date; B a number and a
    // note; C a number and a date.
    righe.append({QStringLiteral("A"), QString(), 0, FieldValue()});
    righe.append({QStringLiteral("B"), QStringLiteral("con nota"), 1, FieldValue()});
    righe.append({QStringLiteral("C"), QString(), 2, TDateTime::fromDate(2024, 5, 3)});
    rep.setDataset(QStringLiteral("Righe"), righe);
    const QByteArray xml = "<report><page margins='10'><section dataset='Righe'>"
                           "<data height='6' printIf='Righe.N'><text x='0' y='0' width='100' height='6'>Riga [Righe.Nome]</text></data>"
                           "<data height='6' printIf='Righe.Nota'><text x='0' y='0' width='100' height='6'>Nota [Righe.Nota]</text></data>"
                           "<data height='6' printIf='Righe.Fine'><text x='0' y='0' width='100' height='6'>Fine [Righe.Fine]</text></data>"
                           "<data height='6' printIf=\"Righe.Nome = 'A'\"><text x='0' y='0' width='100' height='6'>Prima</text></data>"
                           "<footer height='6'><text x='0' y='0' width='100' height='6'>Righe [COUNT(Righe)]</text></footer>"
                           "</section></page></report>";
    QString error;
    ASSERT_TRUE(rep.loadFromText(xml, QString(), &error)) << error.toStdString();
    ASSERT_TRUE(rep.prepareReport());
    // A prints only "Prima", through the comparison; B its number and note bands; C its number and
    // date bands. The footer counts 3 because the rows are counted whichever bands they print.
    EXPECT_EQ(rep.prepared().pageText(0).toStdString(), "Prima\nRiga B\nNota con nota\nRiga C\nFine 03/05/2024\nRighe 3\n");
    // The bands follow one another without gaps.
    const std::vector<PageItem> &items = rep.prepared().pages[0].items;
    ASSERT_EQ(items.size(), 6u);
    // Each band holds one text at its top and is 6 mm high, so equal steps of 6 mm show that a
    // band left out takes no room.
    for (size_t i = 1; i < items.size(); ++i)
        EXPECT_NEAR(items[i].rect.top(), items[i - 1].rect.top() + 6, 1e-6) << i;
    // A condition that does not parse stops the template with its line.
    ASSERT_FALSE(rep.loadFromText("<report><page><section dataset='Righe'><data height='6' printIf='Righe.N +'/></section></page></report>",
                                  QString(), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("condizione"))) << error.toStdString();
}

} // namespace
