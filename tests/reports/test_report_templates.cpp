// Every template shipped under report/ printed with the largest values its cells can hold:
// hours up to 99999:59, fines up to 999.999,99 euro, seven-digit odometers. Each value must come
// out whole in the PDF text, and no text may be cut at its frame.

#include "ReportFixture.h"
#include "analysis/TabelleViolazioni.h"
#include "reports/DriverDayDetail.h"
#include "reports/GraficoAttivita.h"
#include "reports/PagePainter.h"
#include "reports/ReportAttivitaD.h"
#include "reports/ReportAttivitaGiornaliera.h"
#include "reports/ReportOreLavoro.h"
#include "reports/ReportEventiAnomalieV.h"
#include "reports/ReportEventiGNSS.h"
#include "reports/ReportViolazioni.h"
#include "reports/RiepilogoViolazioni.h"
#include "reports/VehicleActivityReports.h"
#include "reports/VehicleDayDetail.h"
#include "reports/VehicleSpeedReports.h"
#include "reports/VerificheIncrociate.h"

#include <QDir>
#include <QRegularExpression>
#include <functional>
#include <map>

namespace {

// 99999 * 60 + 59 = 5999999 minutes, the number that prints as maxHM. The two belong together:
// this one goes into integer columns and the text one is looked for in the PDF, so changing either
// alone makes the search fail.
constexpr int maxMinutes = 99999 * 60 + 59;
// The same pairing in euro: this value fills the floating-point columns, and maxEuroText is its
// printed form, with dots for thousands and a comma before the cents.
constexpr double maxEuro = 999999.99;
const QString maxHM = QStringLiteral("99999:59");
const QString maxEuroText = QStringLiteral("999.999,99");
const QString maxOdometer = QStringLiteral("9999999");

// One more row with every field at its largest: minutes that print as hours, fines, dates at
// the end of a century; counts, codes and points in four digits; short words for the texts.
void appendMaxRow(MemTable &t)
{
    // The integer columns that hold minutes, recognised by name because the type alone does not
    // tell them from counts. Matching is case-sensitive, so both "Durata" and "DURATA" are listed.
    // A minutes column missing from here gets 9999, which is shorter in print than maxHM.
    static const QStringList minutes = {"Riposo", "Disp", "Lavoro", "Guida", "MINUTI", "Durata", "Norma", "Differenza", "Recupero",
                                        "DURATA", "RIPOSO", "DISPONIBILITA", "LAVORO", "GUIDA", "TOTALE"};
    // Tries the whole name first, then the part before the first underscore, so GUIDA_NOTTE is
    // found through GUIDA.
    const auto inMinutes = [](const QString &name) {
        return minutes.contains(name) || minutes.contains(name.section(u'_', 0, 0)); // GUIDA_NOTTE, ...
    };
    const int r = t.appendRow();
    // Goes by the table's own field list, so a column added to a report table is filled without a
    // change here. A table without fields gets a row with nothing in it.
    for (int f = 0; f < t.fieldCount(); ++f) {
        const QString name = t.field(f).name;
        switch (t.field(f).type) {
        case MemTable::Type::Int:
        case MemTable::Type::Int64:
            // Abil and Livello are settled before the general rule because they are not
            // quantities. Abil has to stay 1: the infringement report's tests set it to 0 to have
            // applicaCorrezioni take a row out of the count.
            t.setValue(r, f, name == u"Abil" ? 1 : name == u"Livello" ? 2 : inMinutes(name) ? maxMinutes : 9999);
            break;
        case MemTable::Type::Double: t.setValue(r, f, maxEuro); break;
        // Prints as 31/12/2099 23:59, a text that several cases look for whole.
        case MemTable::Type::DateTime: t.setValue(r, f, TDateTime::fromDateTime(2099, 12, 31, 23, 59)); break;
        case MemTable::Type::Image: t.setValue(r, f, pngBytes(690, 135, Qt::gray)); break;
        case MemTable::Type::Bool: t.setValue(r, f, true); break;
        default:
            // Hours may also arrive already formatted, in columns ending in HM or starting with
            // act_delta; these take the text form of the largest value. The other texts stay
            // short, and a case that needs a long one writes it over this row.
            t.setValue(r, f, name.endsWith(u"HM") || name.startsWith(u"act_delta") ? maxHM : QStringLiteral("No"));
            break;
        }
    }
}

// A holder's surname and first name as long as a card holds them, in words of names.
QString longHolder()
{
    return QStringLiteral("SCHWARZENBERG-WITTELSBACH DELLA ROVERE MARIA ANTONIETTA GIUSEPPINA ELISABETTA");
}

// What a template is printed with; the tables live as long as the report.
struct TemplateData {
    // Held by pointer so that a table keeps its address when a later bind makes the vector grow:
    // the engine has been given a reference to it, and some cases go on editing it through
    // tables.back().
    std::vector<std::unique_ptr<MemTable>> tables;
    TabelleViolazioni violazioni;
    RiepilogoViolazioni riepilogo;
    // Declared with its columns because appendMaxRow fills only fields that already exist; a
    // default-constructed table would give the report an empty row.
    MemTable eventi{ReportDatasets::EventiAnomalieDriver,
                    {{QStringLiteral("TIPO"), MemTable::Type::Text},
                     {QStringLiteral("CODICE"), MemTable::Type::Int64},
                     {QStringLiteral("BEGIN_TIME"), MemTable::Type::DateTime},
                     {QStringLiteral("END_TIME"), MemTable::Type::DateTime},
                     {QStringLiteral("VRI"), MemTable::Type::Text}}};

    // Takes the table by value, so a case may pass a member of a temporary or of a local object;
    // the copy owned here is the one the report reads. Rows the caller has appended stay in front
    // and the largest row comes last, so row 0 is the largest row only for a table that arrived
    // empty.
    void bind(ReportEngine &rep, const QString &name, MemTable table)
    {
        appendMaxRow(table);
        tables.push_back(std::make_unique<MemTable>(std::move(table)));
        // Registers the stored table; the parameter has been moved from by now.
        rep.setDataset(name, *tables.back());
    }
};

// One picture column for each day of the longest month, gg1 to gg31, after the month's name.
// appendMaxRow puts the gray picture in all of them. Its case lists no values to find, so only the
// overflow check and the writing of the PDF apply to it.
MemTable griglia()
{
    MemTable t(QStringLiteral("mtGriglia"), {{QStringLiteral("Mese"), MemTable::Type::Text}});
    for (int d = 1; d <= 31; ++d)
        t.addField(QStringLiteral("gg%1").arg(d), MemTable::Type::Image);
    return t;
}

// MINUTI is one of the names appendMaxRow treats as minutes, which is where the 99999:59 expected
// from this template comes from.
MemTable esempio()
{
    return MemTable(QStringLiteral("mtAttivita"), {{QStringLiteral("GIORNO"), MemTable::Type::DateTime},
                                                   {QStringLiteral("ATTIVITA"), MemTable::Type::Text},
                                                   {QStringLiteral("MINUTI"), MemTable::Type::Int}});
}

// The vehicle reports' header at its largest: a company name of 50 characters, plates of 13.
void setMaxVehicleVariables(ReportEngine &rep, const QString &data)
{
    // Called from a case's fill, after setMaxVariables, so the 13-character plate here replaces
    // the ordinary one set there, and DATA changes from a single date to the period passed in.
    rep.setVariable(QStringLiteral("TARGA"), QStringLiteral("ABCDEFGHIJKLM"));
    rep.setVariable(QStringLiteral("VRN"), QStringLiteral("ABCDEFGHIJKLM"));
    rep.setVariable(QStringLiteral("CNAME"), QString(50, u'W'));
    rep.setVariable(QStringLiteral("DATA"), data);
    rep.setVariable(QStringLiteral("BDAL"), QStringLiteral("31/12/2099"));
    rep.setVariable(QStringLiteral("BAL"), QStringLiteral("31/12/2099"));
}

// A speed line of 90 days of seconds at the highest speed a unit records.
std::shared_ptr<ReportDataset> maxSpeedLine()
{
    // 90 * 86400 = 7776000 values. Starting on 3 October 2099 they end with the last second of 31
    // December (29 + 30 + 31 days), the same period the speed cases print in DATA.
    return std::make_shared<LineChartDataset>(std::vector<int>(90 * 86400, 255), TDateTime::fromDate(2099, 10, 3), 1);
}

// The datasets of each template with their largest rows, and the whole values its PDF must show.
struct TemplateCase {
    // Runs after the common variables are set and the template is loaded, and before the report is
    // prepared, so it can override any variable. It returns void, as the ASSERT macros inside some
    // of the cases require.
    std::function<void(ReportEngine &, TemplateData &)> fill;
    QStringList whole;
};

const std::map<QString, TemplateCase> &templateCases()
{
    // Keyed by the template's file name without its extension. The test walks the files and looks
    // each one up here, so a new template fails until it has an entry.
    static const std::map<QString, TemplateCase> cases = {
        {"Violazioni",
         {[](ReportEngine &rep, TemplateData &d) {
              // These tables belong to d.violazioni and are filled in place rather than through
              // bind. Each section gets a row, so none is left out of the printed report for being
              // empty.
              for (const SezioneViolazioni &s : d.violazioni.sezioni())
                  appendMaxRow(*s.table);
              appendMaxRow(d.eventi);
              ReportViolazioniInput in;
              in.driver = QStringLiteral("MARIO ROSSI");
              in.cardId = QStringLiteral("I100000000000000");
              in.dal = TDateTime::fromDate(2099, 1, 1);
              in.al = TDateTime::fromDate(2099, 12, 31);
              ASSERT_TRUE(caricaReportViolazioni(d.violazioni, d.eventi, in, rep));
              // Comes after the rows are in and the report is loaded, and before prepareReport:
              // the section counts are taken from the tables as they stand now.
              contaSezioniViolazioni(d.violazioni, rep);
          },
          {maxHM, QStringLiteral("€ ") + maxEuroText}}},
        {"GraficoAttivita",
         {[](ReportEngine &rep, TemplateData &d) { d.bind(rep, ReportDatasets::GraficoAttivita, GraficoAttivita().mtAttivitaD); },
          {maxHM}}},
        {"AttivitaDriverGiornaliera",
         {[](ReportEngine &rep, TemplateData &d) {
              // The temporary ends with this statement; bind has its own table by then.
              d.bind(rep, ReportDatasets::DriverAct, DriverDayDetail().mtDriverAct);
              d.bind(rep, ReportDatasets::DriverOutOfScope, driverOutOfScopeTable({}));
          },
          {maxHM}}},
        {"AttivitaVeicoloGiornaliera",
         {[](ReportEngine &rep, TemplateData &d) {
              VehicleDayDetail v;
              d.bind(rep, ReportDatasets::VehicleAct0, v.mtVehicleAct[0]);
              d.bind(rep, ReportDatasets::VehicleAct1, v.mtVehicleAct[1]);
          },
          {maxHM, maxOdometer}}},
        {"AttivitaDriver",
         {[](ReportEngine &rep, TemplateData &d) {
              ReportAttivitaD att;
              d.bind(rep, ReportDatasets::GraficoAttivita, att.mtAttivitaD);
              d.bind(rep, ReportDatasets::DriverOutOfScope, att.outOfScope);
          },
          {maxHM}}},
        {"OreLavoro",
         {[](ReportEngine &rep, TemplateData &d) {
              // Set here because the common variables do not include a title.
              rep.setVariable(QStringLiteral("TITOLO"), QStringLiteral("Ore di lavoro nelle 24 ore"));
              d.bind(rep, ReportDatasets::TestOre, ReportOreLavoro().ttTestOre);
          },
          {maxHM}}},
        {"GuidaSenzaCarta",
         {[](ReportEngine &rep, TemplateData &d) {
              VehicleDayDetail v;
              d.bind(rep, ReportDatasets::VehicleAct0, v.mtVehicleAct[0]);
              d.bind(rep, ReportDatasets::VehicleAct1, v.mtVehicleAct[1]);
          },
          {maxHM, maxOdometer}}},
        {"VelocitaIstantanea",
         {[](ReportEngine &rep, TemplateData &d) {
              MemTable t = velocitaIstTable();
              // This row goes in ahead of the one bind adds. Its text starts with a space, while
              // the value searched for does not; the search accepts any white space in front.
              t.append({QStringLiteral(" 31 23:59"), 255, 255, 255, TDateTime::fromDate(2099, 12, 31)});
              d.bind(rep, ReportDatasets::VelocitaIstantanea, std::move(t));
              // Passed as a shared pointer, so the engine shares ownership of the line and
              // TemplateData need not hold it.
              rep.setDataset(ReportDatasets::UChart, maxSpeedLine());
              setMaxVehicleVariables(rep, QStringLiteral("03/10/2099 - 31/12/2099"));
          },
          {QStringLiteral("31 23:59"), QStringLiteral("03/10/2099 - 31/12/2099")}}},
        {"VelocitaIstantanea1",
         {[](ReportEngine &rep, TemplateData &d) {
              MemTable t = velocitaIstSecTable();
              // 7775999 is the last second of the 90 days counted from zero, and 70,83 is 255 /
              // 3.6. The figures are given as text, already with the decimal comma.
              t.append({QStringLiteral(" 23:59:59"), QStringLiteral("255"), QStringLiteral("7775999"), QStringLiteral("70,83"),
                        QStringLiteral("70,83"), QStringLiteral("550774079,17"), QStringLiteral("-70,83"),
                        QStringLiteral("In marcia regolare - velocità in diminuzione"), TDateTime::fromDate(2099, 12, 31)});
              d.bind(rep, ReportDatasets::VelocitaIstantaneaSec, std::move(t));
              rep.setDataset(ReportDatasets::UChart, maxSpeedLine());
              setMaxVehicleVariables(rep, QStringLiteral("03/10/2099 00:00 - 31/12/2099 23:59"));
          },
          {QStringLiteral("550774079,17"), QStringLiteral("-70,83"),
           QStringLiteral("03/10/2099 00:00 - 31/12/2099 23:59")}}},
        {"AttivitaVeicoli",
         {[](ReportEngine &rep, TemplateData &d) {
              MemTable t = attivitaVTable();
              // Added by hand because appendMaxRow would put only 9999 in an integer column, and
              // the template must show seven digits with their separators, 9.999.999.
              t.append({TDateTime::fromDate(2099, 12, 31), 0, 9999999});
              d.bind(rep, ReportDatasets::AttivitaV, std::move(t));
              setMaxVehicleVariables(rep, QString());
          },
          {QStringLiteral("9.999.999")}}},
        {"AttivitaVeicoli1",
         {[](ReportEngine &rep, TemplateData &d) {
              MemTable t = attivitaV1Table();
              t.append({QStringLiteral("ABCDEFGHIJKLM"), 0, 9999999});
              d.bind(rep, ReportDatasets::AttivitaV1, std::move(t));
          },
          {QStringLiteral("ABCDEFGHIJKLM"), QStringLiteral("9.999.999")}}},
        {"Esempio", {[](ReportEngine &rep, TemplateData &d) { d.bind(rep, QStringLiteral("Attivita"), esempio()); }, {maxHM}}},
        {"GrigliaAttivita", {[](ReportEngine &rep, TemplateData &d) { d.bind(rep, ReportDatasets::Griglia, griglia()); }, {}}},
        {"EventiAnomalieVeicoli1",
         {[](ReportEngine &rep, TemplateData &d) {
              const EventiAnomalieTables t;
              const QString card = QStringLiteral("I100000000000000");
              // The four tables go through the same steps; each is copied by bind, and the changes
              // below are made to the copy.
              for (const auto &[name, table] : {std::pair{ReportDatasets::EventiV, &t.mtQEventiV}, std::pair{ReportDatasets::AnomalieV, &t.mtQAnomalieV},
                                                std::pair{ReportDatasets::VelocitaV, &t.mtQVelocitaV}, std::pair{ReportDatasets::OutV, &t.mtVeicoliOut}}) {
                  d.bind(rep, name, *table);
                  MemTable &m = *d.tables.back();
                  // The longest type text, card numbers, the longest driver and activities.
                  if (table != &t.mtVeicoliOut)
                      m.setValue(0, "TIPO", 18);
                  // The four tables do not share all their columns, so each card column is looked
                  // up before it is written.
                  for (const char *f : {"DRINIZ", "COINIZ", "DRFINE", "COFINE"})
                      if (m.fieldIndex(QLatin1String(f)) >= 0)
                          m.setValue(0, QLatin1String(f), card);
                  if (table == &t.mtVeicoliOut) {
                      m.setValue(0, "conducente", QStringLiteral("%1 [%2]").arg(longHolder(), card));
                      m.setValue(0, "attivita_str", QStringLiteral("Interruzione/Riposo; Disponibilità; Lavoro; Guida"));
                  }
              }
              // Written after the common variables: twenty and fifty times W, a wide letter in
              // proportional fonts, to strain the width of the header.
              rep.setVariable(QStringLiteral("VRN"), QStringLiteral("WWWWWWWWWWWWWWWWWWWW"));
              rep.setVariable(QStringLiteral("CNAME"), QString(50, u'W'));
              rep.setVariable(QStringLiteral("RESULT"), EventiAnomalieTables().result());
              for (const char *name : {"BDAL", "BAL", "NEXTCAL"})
                  rep.setVariable(QLatin1String(name), QStringLiteral("31/12/2099"));
          },
          {QStringLiteral("31/12/2099 23:59"), QStringLiteral("9999 km/h"), QStringLiteral("I100000000000000")}}},
        {"EventiGNSS",
         {[](ReportEngine &rep, TemplateData &d) {
              // Bound first and edited afterwards: the largest row is row 0, and the lines below
              // replace its 9999 and "No" with values as wide as each column can meet.
              d.bind(rep, ReportDatasets::EventiGNSS, newEventiGNSSTable());
              MemTable &m = *d.tables.back();
              m.setValue(0, "act_odometro", int64_t(9999999));
              m.setValue(0, "act_distanza", 9999999);
              m.setValue(0, "act_driver", longHolder());
              m.setValue(0, "act_country", QStringLiteral("No information available"));
              m.setValue(0, "act_lat", QStringLiteral("-89.999"));
              m.setValue(0, "act_lon", QStringLiteral("-179.99"));
              m.setValue(0, "act_activity", QStringLiteral("Inizio"));
              // The second table keeps the plain largest row.
              d.bind(rep, ReportDatasets::EventiGNSS1, newEventiGNSSTable());
          },
          {maxOdometer, QStringLiteral("-89.999"), QStringLiteral("-179.99")}}},
        {"Verifica1",
         {[](ReportEngine &rep, TemplateData &d) { d.bind(rep, ReportDatasets::Verifica1, VerificheIncrociate().mtListaV); },
          {QStringLiteral("31/12/2099 23:59"), QStringLiteral("9999")}}},
        {"Verifica2",
         {[](ReportEngine &rep, TemplateData &d) { d.bind(rep, ReportDatasets::Verifica2, VerificheIncrociate().mtListaC); },
          {QStringLiteral("31/12/2099 23:59"), QStringLiteral("9999")}}},
        {"RiepilogoViolazioni",
         {[](ReportEngine &rep, TemplateData &d) {
              // Two drivers at the largest: 99999 infringements in every group, 999.999,99
              // euro, 99999 points, 99999:59 hours; the longest names wrap.
              DriverFigures f;
              f.completed = true;
              // Sized from countVars, so a new infringement group gets its 99999 without a change
              // here.
              f.counts.assign(size_t(DriverFigures::countVars().size()), 99999);
              f.ntot = 99999;
              // In cents: 99999999 is 999.999,99 euro.
              f.fineCents = 99999999;
              f.points = 99999;
              f.drivingMinutes = f.workMinutes = maxMinutes;
              DriverSubject driver;
              driver.drvId = 1;
              driver.identification = QStringLiteral("I100000000000000");
              driver.firstName = QStringLiteral("MARIA ALESSANDRA FRANCESCA");
              driver.surname = QStringLiteral("DE LA CRUZ SANTAMARIA DEL MONTE");
              // Equal to the full figures except for a total of zero. Set against 99999 it gives
              // the widest signed difference, the +99999 expected in the PDF; two equal figures
              // would differ by 0.
              DriverFigures none = f;
              none.ntot = 0;
              FleetOutcome out;
              out.figures = {{f, none}, {f, f}};
              // Fills both tables registered below. They are members of d, so they last as long as
              // the report needs them without passing through bind.
              d.riepilogo.riempi({driver, driver}, out, TDateTime::fromDate(2099, 1, 1), TDateTime::fromDate(2099, 12, 31));
              rep.setVariable(QStringLiteral("GRAFICOTITOLO"), QStringLiteral("Sanzioni per conducente"));
              // The scale runs 250000, 500000, 750000, 1000000, so its top lies just above the
              // largest fine.
              for (int q = 1; q <= 4; ++q)
                  rep.setVariable(QStringLiteral("SCALA%1").arg(q), q * 250000.0);
              for (const char *n : {"NTOT", "NTOTPREC", "TOTPUNTI", "NANALIZZATI", "NNONRIUSCITI"})
                  rep.setVariable(QString::fromLatin1(n), 99999);
              rep.setVariable(QStringLiteral("TOTSANZIONI"), maxEuro);
              rep.setVariable(QStringLiteral("DALPREC"), QStringLiteral("31/12/2099"));
              rep.setVariable(QStringLiteral("ALPREC"), QStringLiteral("31/12/2099"));
              rep.setDataset(d.riepilogo.mtRiepilogo.name(), d.riepilogo.mtRiepilogo);
              rep.setDataset(d.riepilogo.mtGrafico.name(), d.riepilogo.mtGrafico);
          },
          {QStringLiteral("€ ") + maxEuroText, QStringLiteral("99999"), maxHM, QStringLiteral("+99999")}}},
    };
    return cases;
}

// The report variables of all templates at their largest; each template reads its own.
void setMaxVariables(ReportEngine &rep)
{
    // The engine is shared by all templates in the loop; without this, a variable set by one
    // template's fill would still be there for the next.
    rep.clearVariables();
    for (const char *name : {"DAL", "AL", "DATA", "DATA2"})
        rep.setVariable(QString::fromLatin1(name), QStringLiteral("31/12/2099"));
    for (const char *name : {"RIP_T", "ESTR_T", "DISP_G", "DISP_N", "DISP_T", "LAV_G", "LAV_N", "LAV_T", "GUI_G", "GUI_N",
                             "GUI_T", "GOUT_T", "TOT_G", "TOT_N", "TOT_T", "RIP_0", "ESTR_0", "DISP_0", "LAV_0", "GUI_0",
                             "TOT_0", "RIP_1", "ESTR_1", "DISP_1", "LAV_1", "GUI_1", "TOT_1"})
        rep.setVariable(QString::fromLatin1(name), maxHM);
    // The vehicle day templates expect the seven-digit odometer from these variables, since their
    // integer columns hold at most 9999 or minutes.
    for (const char *name : {"ODOM1", "ODOM2", "DISTANZA"})
        rep.setVariable(QString::fromLatin1(name), maxOdometer);
    rep.setVariable(QStringLiteral("VMEDIA"), QStringLiteral("999"));
    rep.setVariable(QStringLiteral("DRIVER"), QStringLiteral("MARIO ROSSI"));
    rep.setVariable(QStringLiteral("CARDID"), QStringLiteral("I100000000000000"));
    rep.setVariable(QStringLiteral("CARD_NUMBER"), QStringLiteral("I100000000000000"));
    // A date value and not text, unlike the dates above.
    rep.setVariable(QStringLiteral("SCCARD"), TDateTime::fromDate(2099, 12, 31));
    rep.setVariable(QStringLiteral("TARGA"), QStringLiteral("AB123CD"));
    rep.setVariable(QStringLiteral("IDENTIFICATIVO"), QStringLiteral("WDB1234567890123"));
    rep.setVariable(QStringLiteral("SID"), QStringLiteral("Numero della carta I100000000000000"));
    for (const char *name : {"NVEICOLI", "NCONDUCENTI", "NRIGHE"})
        rep.setVariable(QString::fromLatin1(name), 9999);
}

class TemplatesAtTheirLargest : public ReportFixture {};

TEST_F(TemplatesAtTheirLargest, printEveryValueWhole)
{
    setWorkdir(binDir()); // the shipped templates and pictures
    // Read from the folder and not from the cases, so a template shipped without a case is
    // noticed.
    const QStringList files = QDir(binDir() + QStringLiteral("/report")).entryList({QStringLiteral("*.crr")}, QDir::Files);
    // With no files the loop would check nothing and the test would pass.
    ASSERT_FALSE(files.isEmpty());
    for (const QString &file : files) {
        // Drops the four characters of ".crr", leaving the name that loadTemplate and the map use.
        const QString name = file.chopped(4);
        SCOPED_TRACE(name.toStdString());
        const auto c = templateCases().find(name);
        // Also guards the use of c below, which must not be the end iterator.
        ASSERT_NE(c, templateCases().end()) << "a template without its largest values here";
        TemplateData data;
        // The datasets of the previous turn refer to tables that ended with its TemplateData, so
        // they go before anything is loaded again.
        rep.clearDatasets();
        setMaxVariables(rep);
        ASSERT_TRUE(rep.loadTemplate(name)) << rep.lastError().toStdString();
        c->second.fill(rep, data);
        ASSERT_TRUE(rep.prepareReport());
        // Looks at the prepared pages, before any PDF exists. A cut text is reported without
        // stopping, so the search below still shows which values were affected.
        const QStringList cut = textOverflows(rep.prepared());
        EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
        const QString pdf = folder(name + QStringLiteral(".pdf"));
        ASSERT_TRUE(writeReportPdf(rep.prepared(), pdf));
        const QString text = pdfLayoutText(pdf);
        // Each value is escaped because it is searched as a pattern: the dots of 9.999.999 would
        // match any character and the plus of +99999 would act as an operator. White space or an
        // end of the text is required on both sides, so 9999 is not found inside 99999.
        for (const QString &whole : c->second.whole) {
            // Each value stands alone, not as the tail of a cut one.
            const QRegularExpression alone(QStringLiteral("(^|\\s)") + QRegularExpression::escape(whole) + QStringLiteral("(\\s|$)"));
            EXPECT_TRUE(text.contains(alone)) << whole.toStdString() << "\n" << text.toStdString();
        }
        // With CRONARCA_TEMPLATES_SHOT set to a folder, the PDFs are also copied there to be
        // looked at. QFile::copy does not overwrite, so a file of the same name from an earlier
        // run stays as it is.
        const QString shot = qEnvironmentVariable("CRONARCA_TEMPLATES_SHOT");
        if (!shot.isEmpty())
            QFile::copy(pdf, shot + u'/' + name + QStringLiteral(".pdf"));
    }
}

} // namespace
