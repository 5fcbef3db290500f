// Expressions, the report functions and company variables, and the speed chart's labels, as
// tables of cases evaluated through real templates.

#include "ArchiveFixture.h"
#include "ReportFixture.h"
#include "archive/Tdm.h"
#include "core/FileAccess.h"
#include "core/Interaction.h"

#include <sys/stat.h>

namespace {

// The text a one-object template prints for an expression text.
QString render(ReportEngine &rep, const QString &text, const QString &format = QString())
{
    // CDATA lets an expression hold <, > and quotes as they are, as in "[IF(MINUTI > 120, ...)]".
    // The format stands in an attribute and has no such freedom. The two-argument arg() fills both
    // places in one pass, so a "%1" inside the format would not be replaced again.
    const QString xml = QStringLiteral("<report><page><title height=\"10\"><text x=\"0\" y=\"0\" width=\"100\" "
                                       "height=\"5\" format=\"%1\"><![CDATA[%2]]></text></title></page></report>")
                            .arg(format, text);
    QString error;
    // The error comes back as the printed text, so a comparison that fails shows the reason.
    if (!rep.loadFromText(xml.toUtf8(), QString(), &error))
        return QStringLiteral("ERRORE: ") + error;
    rep.prepareReport();
    // at() throws when the template printed no page or no item, where an index would read past the
    // end. The text is returned as a copy, since the next call replaces the pages.
    return rep.prepared().pages.at(0).items.at(0).text;
}

class ExpressionTest : public ReportFixture {
protected:
    ScriptedInteraction ui;
    ScopedInteraction uiGuard{&ui};
};

TEST_F(ExpressionTest, textsFunctionsAndVariablesPrintAsExpected)
{
    // Set once for all the cases: variables survive the load of a new template that render does
    // each time.
    rep.setVariable(QStringLiteral("MINUTI"), 135);
    rep.setVariable(QStringLiteral("QUANDO"), TDateTime::fromDateTime(2024, 3, 9, 7, 5, 3));
    rep.setVariable(QStringLiteral("GIORNO"), TDateTime::fromDate(2024, 3, 9));
    rep.setVariable(QStringLiteral("IMPORTO"), 1234567.891);
    struct Case {
        const char *text;
        const char *expected;
        // Becomes the format attribute of the text; empty leaves the value to its default form.
        const char *format;
    };
    // HM turns minutes into hours and minutes without a limit at 24 hours: 135 is 2 x 60 + 15,
    // "02:15", and 6000 is "100:00"; HMRR leaves 0 blank. Unknown variables, unknown datasets and
    // a division by zero print nothing, while the text around them stays. A bracket inside quotes
    // does not end the expression.
    const Case cases[] = {
        // Report functions
        {"[HM(0)]", "00:00", ""},
        {"[HM(1439)]", "23:59", ""},
        {"[HM(6000)]", "100:00", ""},
        {"[hm(MINUTI)]", "02:15", ""},
        {"[HMRR(0)]", "", ""},
        {"[HMRR(61)]", "01:01", ""},
        {"[GetEventFaultDescr(7)]", "7 - Anomalie generali: Superamento di velocità", ""},
        {"[GETEVENTFAULTDESCR(274)]", "18 - A cura del fabbricante", ""}, // 0x112: low byte, no category
        {"[GetEventFaultDescr(16)]", "16 - Anomalie relative a tentativi di violazione della sicurezza riguardanti "
                                     "l'unità elettronica di bordo: ", ""},
        {"[GetCardOwner('')]", "", ""},
        {"[GetCardOwnerSpecial('')]", "", ""},
        // Company variables, any case
        {"[FOOTER]", "Piede aziendale", ""},
        {"[footer]", "Piede aziendale", ""},
        {"[Footer]", "Piede aziendale", ""},
        {"[RagSoc] - [indirizzo] - [CITTA]", "Trasporti Rossi Srl - Via Roma 1 - 00100 Roma (RM)", ""},
        {"<[SCONOSCIUTA]>", "<>", ""},
        // Report variables and formats
        {"dal [DAL] al [al]", "dal 01/05/2024 al 31/05/2024", ""},
        {"[QUANDO]", "09/03/2024 07:05", ""},
        {"[GIORNO]", "09/03/2024", ""},
        {"[FORMAT(QUANDO, 'dd/mm/yy hh:nn:ss')]", "09/03/24 07:05:03", ""},
        {"[QUANDO]", "2024-03-09", "yyyy-mm-dd"},
        {"[IMPORTO]", "1.234.567,89", "#,##0.00"},
        {"[IMPORTO]", "€ 1234568", "€ 0"},
        {"[FORMAT(0.5, '0.0')] [FORMAT(-2, '0.00')]", "0,5 -2,00", ""},
        {"[IMPORTO]", "1234567,891", ""},
        // Arithmetic, text and conditions
        {"[MINUTI + 5] [MINUTI - 200] [MINUTI * 2] [MINUTI / 2]", "140 -65 270 67,5", ""},
        {"[-MINUTI]", "-135", ""},
        {"[(1 + 2) * 3]", "9", ""},
        {"['a' + 'b' + 1]", "ab1", ""},
        {"[IF(MINUTI > 120, 'lungo', 'breve')] [IF(MINUTI = 1, 'x', 'y')]", "lungo y", ""},
        {"[IF(DAL <> '', 'dal ' + DAL, '...............')]", "dal 01/05/2024", ""},
        {"[1 / 0]", "", ""},
        {"[PAGE]/[LINE]", "1/0", ""},
        {"[Nessuno.\"CAMPO\"]", "", ""},
        {"testo [con] ['parentesi ] nelle virgolette']", "testo  parentesi ] nelle virgolette", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(render(rep, QString::fromUtf8(c.text), QString::fromUtf8(c.format)), QString::fromUtf8(c.expected)) << c.text;
}

TEST_F(ExpressionTest, faultyTemplatesAreRefusedWithTheirLine)
{
    // A template and a piece of the message it must give. The cases cover faults in expressions,
    // in the structure (a section without data, a group footer whose group is missing), in
    // attribute values and in the XML itself.
    const std::pair<const char *, const char *> cases[] = {
        {"<report><page><title height='5'><text>[HM(</text></title></page></report>", "riga 1"},
        {"<report><page><title height='5'><text>[Sconosciuta(1)]</text></title></page></report>", "SCONOSCIUTA"},
        {"<report><page><title height='5'><text>[HM(1)</text></title></page></report>", "manca \"]\""},
        {"<report>\n<page>\n<title height='5'>\n<text>[SUM(3)]</text></title></page></report>", "riga 4"},
        {"<report><page><bogus/></page></report>", "<bogus>"},
        {"<report><page><section dataset='X'><header height='5'/></section></page></report>", "<data>"},
        {"<report><page><section dataset='X'><data height='5'/><groupFooter field='A' height='1'/></section></page></report>",
         "\"A\""},
        {"<report><page orientation='sideways'/></report>", "sideways"},
        {"<report><page><title height='x5'/></page></report>", "x5"},
        {"<report><page><title height='5'><text color='nocolor'>a</text></title></page></report>", "nocolor"},
        {"<report><page><title height='5'><text style='missing'>a</text></title></page></report>", "missing"},
        {"<report>", "riga 1"},
        {"<report/>", "pagine"},
        {"<report><page></report>", "riga 1"},
        {"not xml", "<report>"},
    };
    for (const auto &[xml, fragment] : cases) {
        QString error;
        EXPECT_FALSE(rep.loadFromText(QByteArray(xml), QString(), &error)) << xml;
        EXPECT_TRUE(error.contains(QString::fromUtf8(fragment))) << xml << " -> " << error.toStdString();
        // After a refusal no template counts as loaded, so nothing can be prepared from a part of
        // it.
        EXPECT_FALSE(rep.isLoaded());
    }
}

// An expression of depth levels of one shape: "((1))", "--1", "1+1+1", "HM(HM(1))".
QString nested(const char *shape, int depth)
{
    const QString s = QString::fromLatin1(shape);
    if (s == u"(")
        return QString(depth, u'(') + u'1' + QString(depth, u')');
    if (s == u"-")
        return QString(depth, u'-') + u'1';
    // There are no brackets here, but each plus takes the whole sum before it as its left operand,
    // so the tree is as deep as there are signs.
    if (s == u"+")
        return QStringLiteral("1") + QStringLiteral("+1").repeated(depth);
    // Any other shape ends here and gives nested calls of HM.
    return QStringLiteral("HM(").repeated(depth) + u'1' + QString(depth, u')');
}

TEST(ExpressionLimits, deepNestingIsRefusedWhenParsedNotWhenEvaluated)
{
    // Each shape once just inside the limit, and far beyond it (20,000 levels would overflow the
    // stack of a recursive parser or evaluator).
    for (const char *shape : {"(", "-", "+", "HM("}) {
        SCOPED_TRACE(shape);
        // Only parsed, not evaluated: the limit belongs to the parser, so an expression it accepts
        // has a bounded depth by the time it is evaluated.
        EXPECT_NO_THROW(parseExpression(nested(shape, MaxExpressionDepth - 1)));
        for (int depth : {MaxExpressionDepth + 1, 20000}) {
            try {
                parseExpression(nested(shape, depth));
                // Reached only when the parser accepts the text, since a refusal jumps to the
                // catch. An exception of another type is not caught here and fails the test as
                // well.
                ADD_FAILURE() << "accepted at depth " << depth;
            } catch (const ExprError &e) {
                // The text holds the number 200, so a change of MaxExpressionDepth has to be
                // followed here.
                EXPECT_EQ(e.message, QStringLiteral("espressione annidata oltre 200 livelli"));
            }
        }
    }
}

TEST(ExpressionLimits, wholeNumbersThatWouldOverflowBecomeDecimals)
{
    // The evaluator needs a context for names and calls; these expressions have only numbers and
    // operators, so empty answers are enough.
    struct NoContext : ExprContext {
        FieldValue field(const QString &, const QString &) override { return {}; }
        FieldValue variable(const QString &) override { return {}; }
        FieldValue call(const QString &, const std::vector<FieldValue> &) override { return {}; }
        FieldValue aggregate(int) override { return {}; }
    } none;
    // A double has 53 bits of precision, so this value is rounded to 2^63, and max + 1 is the same
    // double as max.
    const double max = 9223372036854775807.0;
    struct Case {
        const char *text;
        // The alternative held matters as much as the value: a double where the result leaves the
        // 64-bit range, an int64_t where it still fits. 3037000499 squared is just below the
        // greatest whole number and stays whole.
        FieldValue expected;
    } cases[] = {
        {"9223372036854775807 + 1", max + 1},
        {"0 - 9223372036854775807 - 2", -max - 2},
        {"9223372036854775807 * 2", max * 2},
        {"-(0 - 9223372036854775807 - 1)", max + 1}, // the negation of the least whole number
        {"3037000499 * 3037000499", int64_t(9223372030926249001)}, // still whole
        {"9223372036854775806 + 1", int64_t(9223372036854775807)},
    };
    for (const Case &c : cases) {
        const FieldValue v = evaluate(*parseExpression(QString::fromLatin1(c.text)), none);
        // Compares the type held by the variant. The values alone would not tell a whole result
        // from a decimal one near 2^63, where neighbouring whole numbers become the same double.
        EXPECT_EQ(v.index(), c.expected.index()) << c.text;
        EXPECT_EQ(fieldValueNumber(v), fieldValueNumber(c.expected)) << c.text;
    }
}

// Template and picture files that are not what they claim: each refused at once with its reason,
// the file and the line named, never read into memory, never waited for.
TEST_F(ExpressionTest, hostileTemplateAndPictureFilesAreRefusedWithTheirReason)
{
    // resize() gives the file its length without writing the bytes, so a file over the limit costs
    // almost nothing to make.
    const auto sparse = [&](const QString &name, qint64 size) {
        QFile f(folder(name));
        return f.open(QIODevice::WriteOnly) && f.resize(size);
    };
    // Opening a pipe for reading waits until somebody writes to it; nobody does here, so a loader
    // that opened it before looking at its type would hang the test.
    const auto fifo = [&](const QString &name) { return ::mkfifo(QFile::encodeName(folder(name)).constData(), 0600) == 0; };
    ASSERT_TRUE(fifo(QStringLiteral("report/Fifo.crr")));
    // The device reports a size of 0 and never ends, so a check of the size alone would let it
    // through; its type has to be looked at.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), folder(QStringLiteral("report/Zero.crr"))));
    // One byte over the limit, the smallest size that must be refused.
    ASSERT_TRUE(sparse(QStringLiteral("report/Grande.crr"), MaxTemplateBytes + 1));
    ASSERT_TRUE(QDir(folder(QStringLiteral("report"))).mkdir(QStringLiteral("Cartella.crr")));
    ASSERT_TRUE(fifo(QStringLiteral("immagini/fifo.png")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), folder(QStringLiteral("immagini/zero.png"))));
    ASSERT_TRUE(sparse(QStringLiteral("immagini/grande.png"), MaxPictureBytes + 1));
    ASSERT_TRUE(QDir(folder(QStringLiteral("immagini"))).mkdir(QStringLiteral("cartella.png")));
    // Writes a template that is sound except for its picture. The line breaks put the picture
    // element on the fourth line, which the message has to name.
    const auto withPicture = [&](const QString &name, const QString &picture) {
        QFile f(folder(QStringLiteral("report/") + name + ReportEngine::templateExtension()));
        return f.open(QIODevice::WriteOnly) &&
               f.write(QStringLiteral("<report>\n<page>\n<title height='5'>\n<picture x='0' y='0' width='5' height='5' "
                                      "file='immagini/%1'/>\n</title></page></report>")
                           .arg(picture)
                           .toUtf8()) > 0;
    };
    // Makes Foto_fifo, Foto_zero, Foto_grande and Foto_cartella, each using one of the four
    // picture files above.
    for (const char *p : {"fifo", "zero", "grande", "cartella"})
        ASSERT_TRUE(withPicture(QStringLiteral("Foto_") + QLatin1String(p), QLatin1String(p) + QStringLiteral(".png")));
    QFile deep(folder(QStringLiteral("report/Profondo.crr")));
    ASSERT_TRUE(deep.open(QIODevice::WriteOnly));
    // The expression stands on the third line and is 40,001 characters long: 20,000 brackets on
    // each side of a 1.
    deep.write("<report>\n<page>\n<title height='5'><text>[" + nested("(", 20000).toUtf8() + "]</text></title></page></report>");
    // Closing writes out what is still buffered, so the loader finds the whole template. The
    // helpers above leave that to the destructor of their QFile.
    deep.close();

    struct Case {
        const char *name;
        QStringList fragments; // in the message, besides the file's path
    } cases[] = {
        {"Fifo", {QStringLiteral("non è un file regolare")}},
        {"Zero", {QStringLiteral("non è un file regolare")}},
        {"Grande", {QStringLiteral("il file supera 4 MB")}},
        {"Cartella", {QStringLiteral("non è un file regolare")}},
        {"Foto_fifo", {QStringLiteral("riga 4"), folder(QStringLiteral("immagini/fifo.png")), QStringLiteral("non è un file regolare")}},
        {"Foto_zero", {QStringLiteral("riga 4"), folder(QStringLiteral("immagini/zero.png")), QStringLiteral("non è un file regolare")}},
        {"Foto_grande", {QStringLiteral("riga 4"), QStringLiteral("il file supera 16 MB")}},
        {"Foto_cartella", {QStringLiteral("riga 4"), QStringLiteral("non è un file regolare")}},
        {"Profondo", {QStringLiteral("riga 3"), QStringLiteral("espressione annidata oltre 200 livelli")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the warnings of the earlier cases would be counted again below.
        ui.clear();
        EXPECT_FALSE(rep.loadTemplate(QLatin1String(c.name)));
        // loadTemplate gives its reason as a warning to the user, where loadFromText fills an
        // error string; so it is read from the scripted interaction.
        const QStringList warnings = ui.texts(ScriptedInteraction::Kind::Warning);
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_TRUE(warnings[0].contains(folder(QStringLiteral("report/%1.crr").arg(QLatin1String(c.name))))) << warnings[0].toStdString();
        for (const QString &f : c.fragments)
            EXPECT_TRUE(warnings[0].contains(f)) << warnings[0].toStdString();
        EXPECT_LT(warnings[0].size(), 500); // the expression is quoted, not copied whole
    }
}

TEST(LineChartLabels, comeFromTheStartAndTheUnitOfEachPosition)
{
    struct Case {
        int count;
        TDateTime start;
        // Seconds from one position to the next: 60 for a chart of minutes, 1 for a chart of
        // seconds.
        int unit;
        std::vector<std::pair<int, const char *>> labels; // every non-empty label
    };
    // The second to last day of May, so the chart of three days crosses into June and its third
    // label is "1".
    const TDateTime day = TDateTime::fromDate(2024, 5, 30);
    // The step of the labels follows the time covered: days of the month for three days, hours for
    // 600 minutes or 7200 seconds, minutes for 600 seconds. The position is the distance from the
    // start: from 00:30 in seconds 01:00 is at 1800, from 00:15 in minutes it is at 45.
    const Case cases[] = {
        {600, day, 60, {{0, "00:00"}, {60, "01:00"}, {120, "02:00"}, {180, "03:00"}, {240, "04:00"},
                        {300, "05:00"}, {360, "06:00"}, {420, "07:00"}, {480, "08:00"}, {540, "09:00"}}},
        {1440 * 3, day, 60, {{0, "30"}, {1440, "31"}, {2880, "1"}}},
        // A chart of seconds: labels at the true hours, not as if each position were a minute.
        {7200, day.addSecs(30 * 60), 1, {{1800, "01:00"}, {5400, "02:00"}}},
        {600, day.addSecs(7 * 3600 + 59 * 60 + 30), 1, {{30, "08:00"}, {90, "08:01"}, {150, "08:02"}, {210, "08:03"},
                                                        {270, "08:04"}, {330, "08:05"}, {390, "08:06"}, {450, "08:07"},
                                                        {510, "08:08"}, {570, "08:09"}}},
        {90, day.addSecs(15 * 60), 60, {{45, "01:00"}}},
    };
    for (const Case &c : cases) {
        // All the speeds are equal, because the labels depend on the position and the start alone.
        LineChartDataset data(std::vector<int>(size_t(c.count), 1), c.start, c.unit);
        std::vector<std::pair<int, QString>> got;
        int rows = 0;
        for (data.first(); !data.eof(); data.next(), ++rows) {
            // VALX is the position counted from 0. std::get throws when the value has another
            // type, so the type is checked along with the number.
            EXPECT_EQ(std::get<int>(data.value(data.fieldIndex(QStringLiteral("VALX")))), rows);
            const QString label = std::get<QString>(data.value(data.fieldIndex(QStringLiteral("hhmm"))));
            if (!label.isEmpty())
                got.emplace_back(rows, label);
        }
        EXPECT_EQ(rows, c.count);
        // Fatal, because the loop below indexes both lists with the same i.
        ASSERT_EQ(got.size(), c.labels.size()) << c.count << " at unit " << c.unit;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].first, c.labels[i].first);
            EXPECT_EQ(got[i].second, QLatin1String(c.labels[i].second));
        }
    }
}

// The card owner functions read the archive.
class CardOwnerTest : public ReportFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first, then the archive, then the data module that opens it by
        // name; TearDown goes through them backwards.
        ReportFixture::SetUp();
        archive = TestArchive::create(ArchiveMode::Embedded);
        data = std::make_unique<Tdm>();
        data->openArchive(archive->name);
        // The rows overlap on purpose of the lookups: card I1000000000004 is both a registered
        // driver's and a vehicle holder's, under different surnames, and card I2000000000001 has
        // two holders. The names printed therefore tell which table and which row was used.
        for (const char *sql : {
                 "INSERT INTO DRIVERS (DRIVERS_ID, FIRST_NAME, SURNAME, DRIVER_IDENTIFICATION) VALUES (4, 'ANNA', 'BIANCHI', 'I1000000000004')",
                 "INSERT INTO VEHICLE_CARD_IW_DATA (VEHICLE_CARD_IW_DATA_ID, VRN, FULL_CARD_NUMBER, HOLDER_FIRST_NAME, HOLDER_SURNAME) "
                 "VALUES (1, 'AB123CD', 'I2000000000001', 'PIERO', 'VERDI')",
                 "INSERT INTO VEHICLE_CARD_IW_DATA (VEHICLE_CARD_IW_DATA_ID, VRN, FULL_CARD_NUMBER, HOLDER_FIRST_NAME, HOLDER_SURNAME) "
                 "VALUES (2, 'AB123CD', 'I2000000000001', 'PIETRO', 'VERDONE')",
                 "INSERT INTO VEHICLE_CARD_IW_DATA (VEHICLE_CARD_IW_DATA_ID, VRN, FULL_CARD_NUMBER, HOLDER_FIRST_NAME, HOLDER_SURNAME) "
                 "VALUES (3, 'AB123CD', 'I1000000000004', 'ANNA', 'SU VEICOLO')"})
            data->creaQuery(QString::fromUtf8(sql))->execute();
        // Makes the rows permanent while the transaction stays open, so the tests can go on using
        // it.
        data->Transaction1().commitRetaining();
    }
    void TearDown() override
    {
        // The data module has the archive open and must go before it.
        data.reset();
        archive.reset();
        ReportFixture::TearDown();
    }
    std::shared_ptr<TestArchive> archive;
    std::unique_ptr<Tdm> data;
};

TEST_F(CardOwnerTest, registeredDriversThenVehicleHoldersThenUnknown)
{
    // GetCardOwner knows only registered drivers. GetCardOwnerSpecial then tries the vehicle
    // holders and adds "Sconosciuto" after the name; with no holder either the name is empty,
    // which leaves the leading space. The 16-character number is found through its first 14
    // characters.
    const std::tuple<const char *, const char *, const char *> cases[] = {
        // card id, GetCardOwner, GetCardOwnerSpecial
        {"I1000000000004", "ANNA BIANCHI", "ANNA BIANCHI"},
        {"I100000000000401", "ANNA BIANCHI", "ANNA BIANCHI"}, // a 16-character card number
        {"I2000000000001", "Sconosciuto", "PIERO VERDI Sconosciuto"},
        {"I9999999999999", "Sconosciuto", " Sconosciuto"},
        {"I99999999999999999999999", "Sconosciuto", " Sconosciuto"}, // longer than any stored number
    };
    for (const auto &[card, owner, special] : cases) {
        EXPECT_EQ(render(rep, QStringLiteral("[GetCardOwner('%1')]").arg(QLatin1String(card))), QString::fromUtf8(owner)) << card;
        // Written in lower case, so the case of a function's name is shown not to matter here too.
        EXPECT_EQ(render(rep, QStringLiteral("[getcardownerspecial('%1')]").arg(QLatin1String(card))), QString::fromUtf8(special)) << card;
    }
}

TEST_F(CardOwnerTest, archiveQueriesBecomeTypedDatasets)
{
    // Only row 1 gets a time and an odometer value; the other two keep their nulls for the checks
    // below.
    data->creaQuery(QStringLiteral("UPDATE VEHICLE_CARD_IW_DATA SET CARD_INSERTION_TIME = '2024-05-02 08:30:00', "
                                   "ODOMETER_AT_INSERTION = 120500 WHERE VEHICLE_CARD_IW_DATA_ID = 1"))->execute();
    // The cast makes the quotient a decimal number, which has to arrive as a Double column: 120500
    // / 4 = 30125.
    auto q = data->creaQuery(QStringLiteral("SELECT VEHICLE_CARD_IW_DATA_ID, FULL_CARD_NUMBER, CARD_INSERTION_TIME, "
                                            "ODOMETER_AT_INSERTION, CAST(ODOMETER_AT_INSERTION AS NUMERIC(12,2)) / 4 AS QUARTO "
                                            "FROM VEHICLE_CARD_IW_DATA WHERE VRN = :VRN ORDER BY VEHICLE_CARD_IW_DATA_ID"));
    q->setText(QStringLiteral("VRN"), QStringLiteral("AB123CD"));
    auto dataset = std::make_shared<QueryDataset>(*q, QStringLiteral("Schede"));
    const MemTable &t = dataset->table();
    // Fatal, because rows 0 and 1 are read below.
    ASSERT_EQ(t.rowCount(), 3);
    EXPECT_EQ(t.field(t.fieldIndex(QStringLiteral("CARD_INSERTION_TIME"))).type, MemTable::Type::DateTime);
    EXPECT_EQ(t.field(t.fieldIndex(QStringLiteral("QUARTO"))).type, MemTable::Type::Double);
    EXPECT_EQ(t.asDateTime(0, QStringLiteral("CARD_INSERTION_TIME")), TDateTime::fromDateTime(2024, 5, 2, 8, 30));
    // A null of the database must stay a null in the table and not turn into some date.
    EXPECT_TRUE(t.isNull(1, t.fieldIndex(QStringLiteral("CARD_INSERTION_TIME"))));
    EXPECT_DOUBLE_EQ(t.asDouble(0, QStringLiteral("QUARTO")), 30125.0);

    rep.setDataset(QStringLiteral("Schede"), dataset);
    // The attributes use single quotes because the field names inside the expressions are written
    // in double ones.
    const QString xml = QStringLiteral(
        "<report><page><section dataset='Schede'><data height='5'><text x='0' y='0' width='190' height='5'>"
        "[Schede.\"FULL_CARD_NUMBER\"] [Schede.\"CARD_INSERTION_TIME\"] [GetCardOwnerSpecial(Schede.\"FULL_CARD_NUMBER\")]"
        "</text></data></section></page></report>");
    QString error;
    ASSERT_TRUE(rep.loadFromText(xml.toUtf8(), QString(), &error)) << error.toStdString();
    ASSERT_TRUE(rep.prepareReport());
    QStringList lines;
    for (const PageItem &i : rep.prepared().pages.at(0).items)
        lines << i.text;
    // The lines follow the ORDER BY of the query. A null time prints nothing, which leaves two
    // spaces in a row, and the third card belongs to a registered driver, so no "Sconosciuto"
    // follows the name.
    EXPECT_EQ(lines, QStringList({QStringLiteral("I2000000000001 02/05/2024 08:30 PIERO VERDI Sconosciuto"),
                                  QStringLiteral("I2000000000001  PIERO VERDI Sconosciuto"),
                                  QStringLiteral("I1000000000004  ANNA BIANCHI")}));
}

} // namespace
