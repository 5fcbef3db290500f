// The activity chart: the day picture checked pixel by pixel (bar widths, carry-over past
// midnight, the band of specific conditions), the report over a real archive (one row per day,
// totals, period bounds, conditions in local time, one line for a run of days without data)
// read back from the PDF, the size of a year's PDF, and its command.

#include "ReportTestSupport.h"
#include "XlsxReader.h"
#include "CheckFixture.h"
#include "TestSupport.h"

#include "archive/TUser.h"
#include "core/AppPaths.h"
#include "core/Progress.h"
#include "reports/GraficoAttivita.h"
#include "reports/PagePainter.h"
#include "reports/ReportFunctions.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {
const QColor rosso(255, 0, 0), giallo(255, 255, 0), verde(0, 255, 0), blu(0, 0, 255), magenta(255, 0, 255);

// A row in the middle of each activity's band.
int rigaBanda(int attivita) { return GraficoGiorno::barraTop(attivita) + 8; }

// The columns of row y whose pixel has the colour, from column da on.
std::vector<int> colonne(const QImage &img, int y, const QColor &c, int da = 0)
{
    std::vector<int> xs;
    for (int x = da; x < img.width(); ++x)
        if (img.pixelColor(x, y) == c)
            xs.push_back(x);
    return xs;
}

int conta(const QImage &img, int y, const QColor &c, int da = 0) { return int(colonne(img, y, c, da).size()); }

// The pixels of a colour anywhere in the bands of the four activities.
int nelleBande(const QImage &img, const QColor &c)
{
    int n = 0;
    for (int y = 20; y < 100; ++y)
        n += conta(img, y, c);
    return n;
}

PeriodoGrafico periodo(const char *hhmm, int minuti, int attivita)
{
    return {at((QStringLiteral("2024-03-04 ") + QString::fromLatin1(hhmm)).toLatin1().constData()), minuti, attivita};
}

CondizioneGrafico condizione(const char *hhmm, int tipo) { return {periodo(hhmm, 0, 0).inizio, tipo}; }

// Pixels of a length, as the chart's scale gives them.
int px(int minuti) { return minuti * 25 / 60; }
} // namespace

// Every bar is as wide as its minutes on the 25-pixel hour scale, starts at its time of day and
// adds its minutes to its activity's total. 276 minutes are 115 pixels (floating point would
// give 114).
TEST(GraficoGiornata, barsAreAsWideAsTheirMinutes)
{
    const std::vector<PeriodoGrafico> giorno = {
        periodo("00:00", 360, 0), periodo("06:00", 30, 2), periodo("06:30", 276, 3), periodo("11:06", 45, 0),
        periodo("11:51", 200, 3), periodo("15:11", 45, 1), periodo("15:56", 60, 2), periodo("16:56", 424, 0)};
    TotaliGrafico tot;
    RiportoGrafico riporto;
    const QImage img = disegnaGiornata(giorno, {}, &riporto, &tot);
    ASSERT_EQ(img.size(), QSize(690, 135));

    const struct {
        int attivita;
        QColor colore;
        int pixel;
    } bande[] = {
        {3, rosso, px(276) + px(200)}, {2, giallo, px(30) + px(60)}, {1, verde, px(45)}, {0, blu, px(360) + px(45) + px(424)}};
    for (const auto &b : bande)
        for (int y = GraficoGiorno::barraTop(b.attivita); y < GraficoGiorno::barraTop(b.attivita) + 18; ++y)
            EXPECT_EQ(conta(img, y, b.colore), b.pixel) << "activity " << b.attivita << " row " << y;
    EXPECT_EQ(px(276), 115);
    // Bars start where their time of day lies; the row above and below each band stays free.
    EXPECT_EQ(colonne(img, rigaBanda(3), rosso).front(), 90 + px(6 * 60 + 30));
    EXPECT_EQ(colonne(img, rigaBanda(3), rosso).back(), 90 + px(11 * 60 + 51) + px(200) - 1);
    EXPECT_EQ(conta(img, 19, rosso) + conta(img, 38, rosso), 0);
    // A period at 00:00 begins at x 90, one pixel right of the 00 hour line.
    EXPECT_EQ(img.pixelColor(89, rigaBanda(0)), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(90, rigaBanda(0)), blu);
    // The grid: light grey between the hour lines; the band below is white.
    EXPECT_EQ(img.pixelColor(100, 50), QColor(231, 231, 231));
    EXPECT_EQ(img.pixelColor(300, 130), QColor(Qt::white));

    EXPECT_EQ(tot.riposo, 360 + 45 + 424);
    EXPECT_EQ(tot.disp, 45);
    EXPECT_EQ(tot.lavoro, 90);
    EXPECT_EQ(tot.guida, 476);
    EXPECT_LE(riporto.deltaTime, 0); // the day ends at midnight: nothing carried
}

// Driving from 23:30 for 90 minutes: x 677, 37 pixels cut at the right edge; the next day's
// picture begins with the 24 pixels left over, which count in no total.
TEST(GraficoGiornata, barPastMidnightCarriesIntoTheNextDay)
{
    RiportoGrafico riporto;
    TotaliGrafico primo, secondo;
    const QImage a = disegnaGiornata({periodo("23:30", 90, 3)}, {}, &riporto, &primo);
    EXPECT_EQ(colonne(a, rigaBanda(3), rosso), std::vector<int>({677, 678, 679, 680, 681, 682, 683, 684, 685, 686, 687, 688, 689}));
    EXPECT_EQ(riporto.deltaTime, 24);
    EXPECT_EQ(riporto.actpre, 3);
    EXPECT_EQ(primo.guida, 90);

    const QImage b = disegnaGiornata({periodo("06:00", 60, 2)}, {}, &riporto, &secondo);
    const std::vector<int> rossi = colonne(b, rigaBanda(3), rosso);
    ASSERT_EQ(rossi.size(), 24u);
    EXPECT_EQ(rossi.front(), 90);
    EXPECT_EQ(rossi.back(), 113);
    EXPECT_EQ(secondo.guida, 0);
    EXPECT_EQ(secondo.lavoro, 60);
    EXPECT_EQ(riporto.deltaTime, 90 + px(360) + px(60) - 690); // renewed from the day's last bar
    // Without carry-over state nothing is carried.
    EXPECT_EQ(conta(disegnaGiornata({}, {}), rigaBanda(3), rosso), 0);
}

// Periods with a negative code are neither drawn nor counted: the grid alone, totals 0.
TEST(GraficoGiornata, negativeCodesLeaveTheGridAlone)
{
    TotaliGrafico tot{1, 1, 1, 1};
    const QImage img = disegnaGiornata({periodo("00:00", 600, -1), periodo("10:00", 840, -1)}, {}, nullptr, &tot);
    for (const QColor &c : {rosso, giallo, verde, blu})
        EXPECT_EQ(nelleBande(img, c), 0);
    EXPECT_EQ(tot.riposo + tot.disp + tot.lavoro + tot.guida, 0);
}

// The band of specific conditions: out-of-scope lines from begin to end (the later of two
// begins; nothing without a begin or without an end), ferry marks 5 minutes long 5 minutes after.
TEST(GraficoGiornata, specificConditionsBand)
{
    const int base = GraficoGiorno::Origine - 1, scala = base; // the captions OUT and TRENO lie left of it
    const struct {
        const char *caso;
        std::vector<CondizioneGrafico> condizioni;
        std::vector<std::pair<int, int>> fuori; // magenta columns [from, to) on row 108
        std::vector<std::pair<int, int>> treni; // green columns on row 121
    } casi[] = {
        {"begin and end", {condizione("08:00", 1), condizione("10:00", 2)}, {{base + 200, base + 250}}, {}},
        {"two begins", {condizione("06:00", 1), condizione("08:00", 1), condizione("10:00", 2)}, {{base + 200, base + 250}}, {}},
        {"begin without end", {condizione("20:00", 1)}, {}, {}},
        {"end without begin", {condizione("03:00", 2)}, {}, {}},
        {"two periods", {condizione("01:00", 1), condizione("02:00", 2), condizione("22:00", 1), condizione("23:30", 2)},
         {{base + 25, base + 50}, {base + px(22 * 60), base + px(23 * 60 + 30)}}, {}},
        {"ferry", {condizione("14:00", 3)}, {}, {{base + px(845), base + px(850)}}},
        {"ferry at 00:00", {condizione("00:00", 3)}, {}, {{base + px(5), base + px(10)}}},
    };
    for (const auto &c : casi) {
        const QImage img = disegnaGiornata({}, c.condizioni);
        const auto attese = [](const std::vector<std::pair<int, int>> &tratti) {
            std::vector<int> xs;
            for (const auto &[da, a] : tratti)
                for (int x = da; x < a; ++x)
                    xs.push_back(x);
            return xs;
        };
        for (int y = 106; y < 110; ++y)
            EXPECT_EQ(colonne(img, y, magenta, scala), attese(c.fuori)) << c.caso << " row " << y;
        for (int y = 119; y < 123; ++y)
            EXPECT_EQ(colonne(img, y, verde, scala), attese(c.treni)) << c.caso << " row " << y;
        EXPECT_EQ(img.pixelColor(300, 110), QColor(192, 192, 192)) << c.caso;
        EXPECT_EQ(img.pixelColor(300, 123), QColor(192, 192, 192)) << c.caso;
    }
}

namespace {
// A specific condition of driver 1 stored at a UTC time.
void condizioneSpecifica(CheckArchive &a, const char *utc, int tipo)
{
    auto q = a.tdm->creaQuery(QStringLiteral("INSERT INTO DRIVER_SPCOND (DRIVERS_ID, ENTRY_TIME, SPECIFIC_CONDITION_TYPE) "
                                             "VALUES (1, :T, :Y)"));
    q->setTimestamp(QStringLiteral("T"), at(utc));
    q->setInt(QStringLiteral("Y"), tipo);
    q->execute();
    a.tdm->Transaction1().commitRetaining();
}

// 04/03 from 06:00: work, driving (276 and 200 minutes), breaks, availability, the night's rest;
// 05/03 driving and work in the morning, then the card is out with nothing entered up to 07/03
// 06:00 (06/03 wholly unknown); 07/03 work and rest up to the download at 12:00.
const char *const settimana = "W30 D276 R45 D200 V45 W60 R784 D120 W30 U2730 W60 R300 W10";

class GraficoReport : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        savedUser = ActiveUser;
        archive = std::make_unique<CheckArchive>();
        archive->write(at("2024-03-04 06:00"), QString::fromLatin1(settimana));
        // Out of scope from 05:30 to 06:30 on 05/03, a ferry crossing at 07:00.
        condizioneSpecifica(*archive, "2024-03-05 05:30", 1);
        condizioneSpecifica(*archive, "2024-03-05 06:30", 2);
        condizioneSpecifica(*archive, "2024-03-05 07:00", 3);
        setExampleCompany();
        setWorkdir(binDir());
    }
    static void TearDownTestSuite()
    {
        archive.reset();
        ActiveUser = savedUser;
        setWorkdir(QString());
    }
    void SetUp() override { installReportFunctions(rep); }

    static GraficoAttivitaInput input(const char *al = nullptr, bool reset = true)
    {
        GraficoAttivitaInput in;
        in.drvId = 1;
        in.cardId = QStringLiteral("I100000000000000");
        in.dal = at("2024-03-04 00:00");
        in.al = al ? at(al) : TDateTime();
        in.lastDown = at("2024-03-07 12:00");
        in.cardExpire = at("2028-05-31 00:00");
        in.reset = reset;
        return in;
    }

    void prepara(const GraficoAttivitaInput &in)
    {
        bool stop = true;
        QString failure;
        ASSERT_TRUE(grafico.graficoAttivita(engine, in, stop, rep, &failure)) << failure.toStdString();
        EXPECT_FALSE(stop);
    }

    // "dd/mm/yyyy riposo disp lavoro guida" per table row.
    QStringList righe() const
    {
        const MemTable &t = grafico.mtAttivitaD;
        QStringList out;
        for (int r = 0; r < t.rowCount(); ++r)
            out << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(t.asDateTime(r, QStringLiteral("Data")).toItalianDate())
                       .arg(t.asInt(r, QStringLiteral("Riposo")))
                       .arg(t.asInt(r, QStringLiteral("Disp")))
                       .arg(t.asInt(r, QStringLiteral("Lavoro")))
                       .arg(t.asInt(r, QStringLiteral("Guida")));
        return out;
    }

    // The row's day as printed: the grid with the day's drawing over it.
    QImage immagine(int row) const { return immagineGiornata(grafico.mtAttivitaD.asBytes(row, QStringLiteral("Grafico"))); }

    QString variabile(const char *name) const { return fieldValueText(rep.variableValue(QString::fromLatin1(name))); }

    inline static std::unique_ptr<CheckArchive> archive;
    inline static TUser savedUser;
    QTemporaryDir dir;
    ReportEngine rep;
    AnalysisEngine engine;
    GraficoAttivita grafico;
};

const QStringList quattroGiorni = {"04/03/2024 469 45 90 476", "05/03/2024 360 0 30 120", "06/03/2024 0 0 0 0",
                                   "07/03/2024 300 0 60 0"};
} // namespace

// One row per day of the timeline with its totals; a wholly unknown day gives a row of zeros
// and no drawing; each picture is the day's own (the driving of 04/03 in pixels).
TEST_F(GraficoReport, oneRowPerDayWithItsTotals)
{
    prepara(input("2024-03-06 00:00"));
    EXPECT_EQ(righe(), quattroGiorni.mid(0, 3));
    EXPECT_EQ(conta(immagine(0), rigaBanda(3), rosso), px(276) + px(200));
    EXPECT_EQ(conta(immagine(1), rigaBanda(3), rosso), px(120));
    EXPECT_EQ(conta(immagine(1), 108, magenta, 89), px(60));
    EXPECT_EQ(colonne(immagine(1), 121, verde, 89).front(), 89 + px(7 * 60 + 5));
    EXPECT_EQ(conta(immagine(0), 108, magenta, 89) + conta(immagine(0), 121, verde, 89), 0);
    for (const QColor &c : {rosso, giallo, verde, blu})
        EXPECT_EQ(nelleBande(immagine(2), c), 0);
    EXPECT_TRUE(grafico.mtAttivitaD.asBytes(2, QStringLiteral("Grafico")).isEmpty());
    EXPECT_EQ(variabile("DRIVER"), QStringLiteral("Mario Rossi"));
    EXPECT_EQ(variabile("CARDID"), QStringLiteral("I100000000000000"));
    EXPECT_EQ(variabile("SCCARD"), QStringLiteral("31/05/2028"));
    EXPECT_EQ(variabile("DAL"), QStringLiteral("04/03/2024"));
    EXPECT_EQ(variabile("AL"), QStringLiteral("06/03/2024"));
}

// The period's end: the day after "al", or the download when earlier; an "al" not given charts
// up to the download (not an empty chart); bounds not given print as 15 full stops.
TEST_F(GraficoReport, periodBoundsAndTheDownload)
{
    const struct {
        const char *caso;
        const char *dal, *al, *down;
        QStringList righe;
        const char *varDal, *varAl;
    } casi[] = {
        {"al given", "2024-03-04 00:00", "2024-03-05 00:00", "2024-03-07 12:00", quattroGiorni.mid(0, 2), "04/03/2024", "05/03/2024"},
        {"al empty", "2024-03-04 00:00", nullptr, "2024-03-07 12:00", quattroGiorni, "04/03/2024", "..............."},
        {"al after the download", "2024-03-05 00:00", "2024-03-20 00:00", "2024-03-07 12:00", quattroGiorni.mid(1), "05/03/2024",
         "20/03/2024"},
        {"dal empty", nullptr, "2024-03-05 00:00", "2024-03-07 12:00", quattroGiorni.mid(0, 2), "...............", "05/03/2024"},
        {"no download, al empty", "2024-03-04 00:00", nullptr, nullptr, quattroGiorni, "04/03/2024", "..............."},
        {"no download, al given", "2024-03-04 00:00", "2024-03-06 00:00", nullptr, quattroGiorni.mid(0, 3), "04/03/2024",
         "06/03/2024"},
    };
    for (const auto &c : casi) {
        GraficoAttivitaInput in = input();
        in.dal = c.dal ? at(c.dal) : TDateTime();
        in.al = c.al ? at(c.al) : TDateTime();
        in.lastDown = c.down ? at(c.down) : TDateTime();
        prepara(in);
        EXPECT_EQ(righe(), c.righe) << c.caso;
        EXPECT_EQ(variabile("DAL"), QString::fromLatin1(c.varDal)) << c.caso;
        EXPECT_EQ(variabile("AL"), QString::fromLatin1(c.varAl)) << c.caso;
    }
}

// The PDF: one line per day with its date and four totals, in order, under the header with the
// driver, card and period (the wholly unknown day as a line of its own); the period's totals; a
// batch adds the next driver's pages.
TEST_F(GraficoReport, pdfHasOneRowPerDay)
{
    prepara(input("2024-03-06 00:00"));
    const QString pdf = dir.filePath(QStringLiteral("grafico.pdf"));
    ASSERT_TRUE(writeReportPdf(rep.prepared(), pdf));
    const QString text = pdfLayoutText(pdf);
    static const QRegularExpression riga(QStringLiteral("^\\s*(\\d\\d/\\d\\d/\\d{4})((?:\\s+\\d\\d+:\\d\\d){4})\\s*$"),
                                         QRegularExpression::MultilineOption);
    QStringList giorni;
    for (auto it = riga.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        giorni << m.captured(1) + u' ' + m.captured(2).simplified();
    }
    EXPECT_EQ(giorni, QStringList({"04/03/2024 07:49 00:45 01:30 07:56", "05/03/2024 06:00 00:00 00:30 02:00"}))
        << text.toStdString();
    const QString flat = text.simplified();
    for (const char *s : {"Grafico delle attività", "Autotrasporti Esempio Srl", "Mario Rossi", "I100000000000000", "31/05/2028",
                          "Nessun dato dal 06/03/2024 al 06/03/2024",
                          "dal 04/03/2024 al 06/03/2024", "Totale del periodo (3 giorni) 13:49 00:45 02:00 09:56",
                          "Documento generato da Cronarca", "Pagina 1 di 1"})
        EXPECT_TRUE(flat.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();

    const int pagine = rep.prepared().pageCount();
    prepara(input("2024-03-06 00:00", false));
    EXPECT_EQ(rep.prepared().pageCount(), 2 * pagine);

    // The documentation's picture: with CRONARCA_GRAFICO_SHOT set to a folder, the PDF of the
    // four days is written there.
    const QString shot = qEnvironmentVariable("CRONARCA_GRAFICO_SHOT");
    if (!shot.isEmpty()) {
        prepara(input());
        ASSERT_TRUE(writeReportPdf(rep.prepared(), shot + QStringLiteral("/grafico.pdf")));
    }
}

// A download long after the last record: the days between are one line "Nessun dato dal ... al
// ...", not a chart each; the days with data keep theirs, also after a lone empty day; the
// period's total still counts every day.
TEST_F(GraficoReport, aRunOfDaysWithoutDataIsOneLine)
{
    GraficoAttivitaInput in = input();
    in.lastDown = at("2024-03-20 12:00");
    prepara(in);
    const MemTable &t = grafico.mtAttivitaD;
    QStringList righe;
    const int al = t.fieldIndex(QStringLiteral("Al"));
    for (int r = 0; r < t.rowCount(); ++r)
        righe << QStringLiteral("%1-%2 %3 %4")
                     .arg(t.asDateTime(r, QStringLiteral("Data")).toItalianDate(),
                          t.isNull(r, al) ? QString() : t.asDateTime(r, al).toItalianDate())
                     .arg(t.asInt(r, QStringLiteral("Giorni")))
                     .arg(t.asBytes(r, QStringLiteral("Grafico")).isEmpty() ? QStringLiteral("vuoto") : QStringLiteral("grafico"));
    EXPECT_EQ(righe.join(u'|').toStdString(), "04/03/2024- 1 grafico|05/03/2024- 1 grafico|06/03/2024-06/03/2024 1 vuoto|"
                                              "07/03/2024- 1 grafico|08/03/2024-19/03/2024 12 vuoto");
    EXPECT_EQ(grafico.giorni(), 16);

    const QString pdf = dir.filePath(QStringLiteral("vuoti.pdf"));
    ASSERT_TRUE(writeReportPdf(rep.prepared(), pdf));
    const QString text = pdfLayoutText(pdf);
    static const QRegularExpression nessuno(QStringLiteral("Nessun dato dal (\\S+) al (\\S+)"));
    QStringList vuoti;
    for (auto it = nessuno.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        vuoti << m.captured(1) + u'-' + m.captured(2);
    }
    EXPECT_EQ(vuoti, QStringList({"06/03/2024-06/03/2024", "08/03/2024-19/03/2024"})) << text.toStdString();
    const QString flat = text.simplified();
    for (const char *s : {"04/03/2024 07:49 00:45 01:30 07:56", "05/03/2024 06:00 00:00 00:30 02:00", "Totale del periodo (16 giorni)"})
        EXPECT_TRUE(flat.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();
    for (int giorno = 8; giorno <= 19; ++giorno) // no chart row of its own
        EXPECT_FALSE(QRegularExpression(QStringLiteral("^\\s*%1/03/2024\\s").arg(giorno, 2, 10, QChar(u'0')),
                                        QRegularExpression::MultilineOption)
                         .match(text)
                         .hasMatch())
            << giorno;
    // Three charts, each the shared grid under the day's drawing.
    int griglie = 0, disegni = 0;
    qint64 griglia = 0;
    for (const PreparedPage &p : rep.prepared().pages)
        for (const PageItem &i : p.items) {
            disegni += i.kind == PageItem::Kind::Drawing;
            if (i.kind == PageItem::Kind::Image) {
                ++griglie;
                EXPECT_TRUE(griglia == 0 || griglia == i.image.cacheKey()) << "one image for every grid";
                griglia = i.image.cacheKey();
            }
        }
    EXPECT_EQ(griglie, 3);
    EXPECT_EQ(disegni, 3);
    QPicture disegno;
    const QByteArray primo = t.asBytes(0, QStringLiteral("Grafico"));
    disegno.setData(primo.constData(), uint(primo.size()));
    EXPECT_EQ(disegno.boundingRect(), QRect(0, 0, 690, 135));

    // On the page the bars lie within the chart's column (24 to 138 mm from the left margin of
    // 12 mm), below the headings, whatever the PDF's resolution.
    const QString png = dir.filePath(QStringLiteral("pagina"));
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-f"), QStringLiteral("1"),
                                         QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-png"), pdf, png});
    const QImage pagina(png + QStringLiteral("-1.png"));
    ASSERT_FALSE(pagina.isNull());
    const double mm = pagina.width() / 210.0;
    int dentro = 0, fuori = 0;
    for (int y = int(70 * mm); y < pagina.height(); ++y)
        for (int x = 0; x < pagina.width(); ++x) {
            const QColor c = pagina.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 80 && c.blue() < 80)
                ++(x >= int(36 * mm) - 1 && x <= int(150 * mm) + 1 ? dentro : fuori);
        }
    EXPECT_GT(dentro, 0);
    EXPECT_LT(dentro, int(3 * 114 * 23 * mm * mm / 10)); // thin bars, not the frames painted over
    EXPECT_EQ(fuori, 0);
}

// A driver-year with a busy card makes a PDF under 1 MB: the grid is one image shared by every
// day and the bars are vectors. Written as the command line writes it, page by page, with the
// number of pages known on the first.
TEST(GraficoAnno, theYearsPdfStaysSmall)
{
    const TUser saved = ActiveUser;
    CheckArchive a;
    // Thirteen changes a day, every day of 2023.
    const QString giorno = QStringLiteral("R330 D120 W15 D100 R45 D150 V30 W20 D170 R15 W25 D90 R330 ");
    a.write(at("2023-01-01 00:00"), giorno.repeated(365));
    setExampleCompany();
    setWorkdir(binDir());
    ReportEngine rep;
    installReportFunctions(rep);
    rep.setStreaming(true);
    AnalysisEngine engine;
    GraficoAttivita g;
    GraficoAttivitaInput in;
    in.drvId = 1;
    in.dal = at("2023-01-01 00:00");
    in.al = at("2023-12-31 00:00");
    in.lastDown = at("2024-01-02 12:00");
    bool stop = false;
    QString failure;
    const bool ok = g.graficoAttivita(engine, in, stop, rep, &failure);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("anno.pdf"));
    QString error;
    const bool written = ok && writeReportPdf(rep, pdf, &error);
    ActiveUser = saved;
    setWorkdir(QString());
    ASSERT_TRUE(ok) << failure.toStdString();
    ASSERT_TRUE(written) << error.toStdString();
    EXPECT_EQ(g.mtAttivitaD.rowCount(), 365);
    EXPECT_TRUE(rep.prepared().pages.empty()); // every page was dropped once written
    const int pagine = rep.prepared().pageCount();
    EXPECT_GT(pagine, 30);
    EXPECT_EQ(pdfInfo(pdf).value(QStringLiteral("Pages")).toInt(), pagine);
    EXPECT_LT(QFileInfo(pdf).size(), 1024 * 1024);
    const QString text = pdfLayoutText(pdf).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("Pagina 1 di %1").arg(pagine))) << text.left(2000).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Pagina %1 di %1").arg(pagine)));
    EXPECT_TRUE(text.contains(QStringLiteral("31/12/2023 12:00 00:30 01:00 10:30"))) << text.right(2000).toStdString();
}

// A stopped analysis prepares nothing and leaves the table as it was.
TEST_F(GraficoReport, stoppedAnalysisPreparesNothing)
{
    prepara(input("2024-03-06 00:00"));
    RecordingProgressSink progress;
    progress.stopAfterPolls(1);
    setProgressSink(&progress);
    rep.prepared().pages.clear();
    bool stop = false;
    QString failure;
    const bool prepared = grafico.graficoAttivita(engine, input(), stop, rep, &failure);
    setProgressSink(nullptr);
    EXPECT_FALSE(prepared);
    EXPECT_TRUE(stop);
    EXPECT_EQ(failure, QStringLiteral("Terminate!"));
    EXPECT_EQ(rep.prepared().pageCount(), 0);
    EXPECT_EQ(righe(), quattroGiorni.mid(0, 3));
}

// One hour east of UTC: a driving stretch stored from 22:30 UTC is drawn from 23:30 and carried
// past midnight; the conditions are placed, and dated, by their local time.
TEST(GraficoFusoOrario, carryOverAndConditionsInLocalTime)
{
    const TUser saved = ActiveUser;
    CheckArchive a;
    a.write(at("2024-03-04 20:00"), QStringLiteral("R150 D150 R600 W10"));
    condizioneSpecifica(a, "2024-03-04 21:30", 1);
    condizioneSpecifica(a, "2024-03-04 22:00", 2);
    condizioneSpecifica(a, "2024-03-04 23:30", 3);
    ActiveUser.FusoOrario = 1;
    setWorkdir(binDir());
    ReportEngine rep;
    installReportFunctions(rep);
    AnalysisEngine engine;
    GraficoAttivita g;
    GraficoAttivitaInput in;
    in.drvId = 1;
    in.dal = at("2024-03-04 00:00");
    in.al = at("2024-03-05 00:00");
    in.lastDown = at("2024-03-05 12:00");
    bool stop = false;
    QString failure;
    const bool ok = g.graficoAttivita(engine, in, stop, rep, &failure);
    ActiveUser = saved;
    setWorkdir(QString());
    ASSERT_TRUE(ok) << failure.toStdString();
    ASSERT_EQ(g.mtAttivitaD.rowCount(), 2);
    const QImage primo = immagineGiornata(g.mtAttivitaD.asBytes(0, QStringLiteral("Grafico")));
    const QImage secondo = immagineGiornata(g.mtAttivitaD.asBytes(1, QStringLiteral("Grafico")));
    EXPECT_EQ(g.mtAttivitaD.asInt(0, QStringLiteral("Guida")), 90);
    EXPECT_EQ(g.mtAttivitaD.asInt(1, QStringLiteral("Guida")), 60);
    EXPECT_EQ(colonne(primo, rigaBanda(3), rosso).front(), 677);
    EXPECT_EQ(conta(primo, rigaBanda(3), rosso), 13);
    // 24 pixels carried, then the hour from 01:00 (x 115).
    const std::vector<int> rossi = colonne(secondo, rigaBanda(3), rosso);
    EXPECT_EQ(rossi.size(), size_t(24 + 25));
    EXPECT_EQ(rossi.front(), 90);
    EXPECT_EQ(rossi.back(), 115 + 24);
    // Out of scope 22:30 to 23:00 local on the first day; the crossing at 00:30 local on the second.
    const int base = GraficoGiorno::Origine - 1;
    EXPECT_EQ(colonne(primo, 108, magenta, base).front(), base + px(22 * 60 + 30));
    EXPECT_EQ(colonne(primo, 108, magenta, base).back(), base + px(23 * 60) - 1);
    EXPECT_TRUE(colonne(primo, 121, verde, base).empty());
    EXPECT_EQ(colonne(secondo, 121, verde, base), std::vector<int>({base + px(35), base + px(40) - 1}));
    EXPECT_TRUE(colonne(secondo, 108, magenta, base).empty());
}

// The command line writes the chart as PDF or spreadsheet; usage errors are told apart.
TEST(GraficoCommand, writesThePdf)
{
    CheckArchive a;
    a.write(at("2024-03-04 06:00"), QString::fromLatin1(settimana));
    ASSERT_TRUE(a.tdm->createAdminAccount(QStringLiteral("a-test-password")));
    a.tdm->DataModuleDestroy(); // the program opens the archive itself
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("g.pdf"));
    const QStringList base = {"--archive", a.path, "report", "grafico"};
    ProgramRun r = runProgram(base + QStringList{"--driver", "I1000000000000", "--from", "04/03/2024", "--to", "05/03/2024", "--out", pdf});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("1 pages, 2 days"))) << r.out.toStdString();
    const QString text = pdfLayoutText(pdf).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("04/03/2024 07:49 00:45 01:30 07:56"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("05/03/2024 06:00 00:00 00:30 02:00")));
    // The spreadsheet keeps the dates and totals (pictures are left out).
    const QString xlsx = out.filePath(QStringLiteral("g.xlsx"));
    r = runProgram(base + QStringList{"--driver", "1", "--from", "04/03/2024", "--to", "05/03/2024", "--out", xlsx});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(std::lround(readSheet(xlsx, QStringLiteral("GraficoAttivita")).row(3).back().number() * 24 * 60), 7 * 60 + 56);
    EXPECT_EQ(runProgram(base + QStringList{"--driver", "1", "--out", pdf}).code, 2);
    EXPECT_EQ(runProgram(base + QStringList{"--driver", "99", "--from", "04/03/2024", "--out", pdf}).code, 2);
}
