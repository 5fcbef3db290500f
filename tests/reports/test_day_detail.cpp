// The day details over a real archive: a driver's lines, remarks, vehicles, countries, the
// specific conditions and the totals by day and night; a vehicle's two slots with the driver of
// the card, positions, totals, odometer and the driving without a card; the prints read back.
// Expected values are worked out by hand from the fixture days (DayDetailFixture.h).

#include "DayDetailFixture.h"

#include "reports/ReportAttivitaGiornaliera.h"
#include "reports/ReportOutputs.h"

#include <QFileInfo>

namespace {
// The report prepared in the program's engine, saved as PDF and read back as laid out, with
// every expected text on it. CRONARCA_SCREENSHOTS=folder keeps the PDF, to look at its layout.
void expectPrinted(const QString &name, std::initializer_list<const char *> expected)
{
    QTemporaryDir dir;
    const QString pdf = dir.path() + u'/' + name;
    ASSERT_TRUE(mySaveReport(pdf, frxRep1()));
    if (const QString keep = qEnvironmentVariable("CRONARCA_SCREENSHOTS"); !keep.isEmpty())
        QFile::copy(pdf, keep + u'/' + name);
    const QString text = pdfText(pdf);
    for (const char *e : expected)
        EXPECT_TRUE(text.contains(QString::fromUtf8(e))) << e << "\n" << text.toStdString();
}
} // namespace

TEST_F(DayDetailArchive, driverDayListsEveryPeriodWithItsTotalsByDayAndNight)
{
    DriverDayDetail d;
    ASSERT_TRUE(d.BuildDriverActDataSet(1, at("2024-03-04 00:00"), at("2024-03-04 00:00")));
    EXPECT_EQ(driverLines(d.mtDriverAct),
              QStringList({"1|Interruzione/Riposo|00:00|05:00|05:00|||Conducente||0",
                           "2|Guida|05:00|07:30|02:30|||Conducente||0",
                           "3|Lavoro|07:30|08:00|00:30|||Conducente||0",
                           "4|Guida|08:00|12:00|04:00|||Conducente||0",
                           "5|Interruzione/Riposo|12:00|12:45|00:45|||Conducente||0",
                           "6|Disponibilità|12:45|14:00|01:15|||Conducente||0",
                           "7|Guida|14:00|17:00|03:00|||Conducente||0",
                           "8|Lavoro|17:00|21:00|04:00|||Conducente||0",
                           "9|Guida|21:00|23:30|02:30|||Conducente||0",
                           "10|Interruzione/Riposo|23:30|00:00|00:30|||Conducente||0"}));
    // Rest, card out; availability, work, driving by day, night and total; driving out of
    // scope; total work by day, night and total.
    EXPECT_EQ(totalsOf(d.refreshActivityCounter()),
              QStringList({"6:15", "0:00", "1:15", "0:00", "1:15", "4:30", "0:00", "4:30", "9:30", "2:30", "12:00", "0:00",
                           "15:15", "2:30", "17:45"}));
    // Each line carries its picture and its day.
    EXPECT_FALSE(d.mtDriverAct.asBytes(1, "act_image").isEmpty());
    EXPECT_NE(d.mtDriverAct.asBytes(1, "act_image"), d.mtDriverAct.asBytes(0, "act_image"));
    EXPECT_EQ(d.mtDriverAct.asDateTime(9, "act_date"), at("2024-03-04 00:00"));
}

TEST_F(DayDetailArchive, periodAcrossMidnightCountsWholeWhenBothDaysAreShown)
{
    DriverDayDetail d;
    ASSERT_TRUE(d.BuildDriverActDataSet(1, at("2024-03-04 00:00"), at("2024-03-05 00:00")));
    const QStringList lines = driverLines(d.mtDriverAct);
    ASSERT_EQ(lines.size(), 12);
    // The rest from 23:30 to 06:00 goes on over the card's change at midnight: one line.
    EXPECT_EQ(lines[9], QStringLiteral("10|Interruzione/Riposo|23:30|06:00|06:30|||Conducente||0"));
    EXPECT_EQ(lines[10], QStringLiteral("11|Guida|06:00|10:00|04:00|||Conducente||0"));
    EXPECT_EQ(lines[11], QStringLiteral("12|Interruzione/Riposo|10:00|00:00|14:00|||Conducente||0"));
    // Rest 5:00 + 0:45 + 6:30 + 14:00; driving 12:00 + 4:00 of Tuesday's morning, by day.
    EXPECT_EQ(totalsOf(d.refreshActivityCounter()),
              QStringList({"26:15", "0:00", "1:15", "0:00", "1:15", "4:30", "0:00", "4:30", "13:30", "2:30", "16:00", "0:00",
                           "19:15", "2:30", "21:45"}));
}

// The chart shown under the lines is the activity chart's drawing: each bar as many pixels as
// its minutes (25 an hour, truncated), the rest that runs past midnight going on the next day.
TEST_F(DayDetailArchive, dayChartsDrawTheLinesAsTheActivityChartDoes)
{
    DriverDayDetail d;
    ASSERT_TRUE(d.BuildDriverActDataSet(1, at("2024-03-04 00:00"), at("2024-03-05 00:00")));
    d.refreshSpecificConditionData();
    const auto days = d.graficiGiornate();
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[0].first, at("2024-03-04 00:00"));
    EXPECT_EQ(days[1].first, at("2024-03-05 00:00"));
    const auto pixels = [](const QImage &img, int y, QColor c) {
        int n = 0;
        for (int x = 0; x < img.width(); ++x)
            n += img.pixelColor(x, y) == c;
        return n;
    };
    const QColor red(255, 0, 0), blue(0, 0, 255);
    // Monday: driving 2:30 + 4:00 + 3:00 + 2:30 (62 + 100 + 75 + 62 pixels); rest 5:00, 0:45
    // and the 13 pixels of 23:30 left before the edge.
    EXPECT_EQ(pixels(days[0].second, 29, red), 299);
    EXPECT_EQ(pixels(days[0].second, 89, blue), 125 + 18 + 13);
    // Tuesday: the rest carried over (162 - 13 pixels), driving 4:00, rest 10:00 to midnight.
    EXPECT_EQ(pixels(days[1].second, 29, red), 100);
    EXPECT_EQ(pixels(days[1].second, 89, blue), 149 + 350);
}

TEST_F(DayDetailArchive, lastPeriodKeepsItsRealStart)
{
    // Tuesday 10:00 to Thursday 00:00 is one rest, recorded again at Wednesday's midnight.
    DriverDayDetail d;
    ASSERT_TRUE(d.BuildDriverActDataSet(1, at("2024-03-05 00:00"), at("2024-03-06 00:00")));
    EXPECT_EQ(driverLines(d.mtDriverAct), QStringList({"1|Interruzione/Riposo|00:00|06:00|06:00|||Conducente||0",
                                                      "2|Guida|06:00|10:00|04:00|||Conducente||0",
                                                      "3|Interruzione/Riposo|10:00|00:00|38:00|||Conducente||0"}));
    EXPECT_EQ(d.refreshActivityCounter().riposo, QStringLiteral("44:00"));
    // A day whose changes all repeat one state is one line to the following midnight.
    ASSERT_TRUE(d.BuildDriverActDataSet(1, at("2024-03-06 00:00"), at("2024-03-06 00:00")));
    EXPECT_EQ(driverLines(d.mtDriverAct), QStringList({"1|Interruzione/Riposo|00:00|00:00|24:00|||Conducente||0"}));
    // A day without changes has no lines and no totals.
    ASSERT_TRUE(d.BuildDriverActDataSet(1, at("2024-03-20 00:00"), at("2024-03-20 00:00")));
    EXPECT_EQ(d.mtDriverAct.rowCount(), 0);
    EXPECT_EQ(d.refreshActivityCounter().totT, QStringLiteral("0:00"));
}

TEST_F(DayDetailArchive, driverDayRemarksVehiclesSlotsAndCountries)
{
    DriverDayDetail d;
    ASSERT_TRUE(d.BuildDriverActDataSet(1, at("2024-03-11 00:00"), at("2024-03-11 00:00")));
    EXPECT_EQ(driverLines(d.mtDriverAct),
              QStringList({// the use begun on Sunday evening covers the morning
                           "1|Interruzione/Riposo|00:00|06:00|06:00||AB123CD|Conducente|Italy|0",
                           "2|Guida|06:00|10:00|04:00||AB123CD|Conducente|Italy|0",
                           "3|Guida|10:00|11:00|01:00|Equipaggio; Out [00:30]|AB123CD|Conducente|Italy|30",
                           "4|Lavoro|11:00|12:00|01:00||AB123CD|Equipaggio|Italy|0",
                           // the second use begins during this rest and covers the afternoon
                           "5|Interruzione/Riposo|12:00|13:00|01:00||XY987ZZ|Conducente|Italy|0",
                           "6|Guida|13:00|18:00|05:00||XY987ZZ|Conducente|Italy|0",
                           "7|Slot vuoto|18:00|20:00|02:00|Estrazione carta||Conducente|France|0",
                           "8|Interruzione/Riposo|20:00|00:00|04:00|Immissione manuale||Conducente|Italy|0"}));
    EXPECT_EQ(d.mtDriverAct.asInt(6, "act_type"), -1);
    // Rest 6:00 + 1:00 + 4:00 entered by hand; card out 2:00 + 4:00; driving 10:00 by day,
    // half an hour of it out of scope; work 1:00.
    EXPECT_EQ(totalsOf(d.refreshActivityCounter()),
              QStringList({"11:00", "6:00", "0:00", "0:00", "0:00", "1:00", "0:00", "1:00", "10:00", "0:00", "10:00", "0:30",
                           "11:00", "0:00", "11:00"}));

    d.refreshSpecificConditionData();
    ASSERT_EQ(d.specificConditions.size(), 2u);
    EXPECT_EQ(d.specificConditions[0].ENTRY_TIME_LOCALE, at("2024-03-11 10:30"));
    EXPECT_EQ(d.specificConditions[0].SPECIFIC_CONDITION_DESCR, QStringLiteral("Escluso dal campo di applicazione - Inizio"));
    EXPECT_EQ(d.specificConditions[1].SPECIFIC_CONDITION_DESCR, QStringLiteral("Escluso dal campo di applicazione - Fine"));

    const DriverCardInfo card = d.updateDriversInfo();
    ASSERT_TRUE(card.found);
    EXPECT_EQ(card.cardNumber, QStringLiteral("I100000000000000"));
    EXPECT_EQ(card.drivingLicenceNumber, QStringLiteral("U1X000000A"));
    EXPECT_EQ(card.issuingState, QStringLiteral("Italy"));
    EXPECT_EQ(card.authorityName, QStringLiteral("Motorizzazione Civile"));
    EXPECT_EQ(card.validityExpire, at("2025-05-03 00:00"));
    EXPECT_EQ(d.driverHeader().surname, QStringLiteral("Rossi"));
}

TEST_F(DayDetailArchive, linesAndTotalsFollowTheLocalTime)
{
    // One hour east of UTC: Monday's local day starts with the last hour of Sunday's rest; the
    // night runs from 22 to 6 local time.
    const TUser before = ActiveUser;
    ActiveUser.FusoOrario = 1;
    DriverDayDetail d;
    ASSERT_TRUE(d.BuildDriverActDataSet(1, at("2024-03-04 00:00"), at("2024-03-04 00:00")));
    const QStringList lines = driverLines(d.mtDriverAct);
    EXPECT_EQ(lines.first(), QStringLiteral("1|Interruzione/Riposo|01:00|06:00|05:00|||Conducente||0"));
    EXPECT_EQ(lines[1], QStringLiteral("2|Guida|06:00|08:30|02:30|||Conducente||0"));
    // 06:00-08:30 all by day now; 22:00-00:30 by night.
    const DriverTotalsText t = d.refreshActivityCounter();
    EXPECT_EQ(t.guiN, QStringLiteral("2:30"));
    EXPECT_EQ(t.guiG, QStringLiteral("9:30"));
    ActiveUser = before;
}

TEST_F(DayDetailArchive, totalsAreRealTimeOnTheNightTheClockChanges)
{
    // Italy, summer time on: 21:00 CET to 03:00 CEST is five real hours, one of them by day
    // (21 to 22) and four by night, though the clock reads six.
    const TUser before = ActiveUser;
    ActiveUser.FusoOrario = 1;
    ActiveUser.oraLegaleAbilitata = true;
    DriverDayDetail d;
    ASSERT_TRUE(d.BuildDriverActDataSet(1, at("2024-03-30 00:00"), at("2024-03-31 00:00")));
    EXPECT_TRUE(driverLines(d.mtDriverAct).contains(QStringLiteral("1|Guida|21:00|03:00|05:00|||Conducente||0")))
        << driverLines(d.mtDriverAct).join(u'\n').toStdString();
    const DriverTotalsText t = d.refreshActivityCounter();
    EXPECT_EQ(QStringList({t.guiG, t.guiN, t.guiT}), QStringList({"1:00", "4:00", "5:00"}));
    ActiveUser = before;
}

TEST_F(DayDetailArchive, driverPrintHasTheLinesConditionsAndTotals)
{
    DriverDayDetail d;
    ASSERT_TRUE(d.BuildDriverActDataSet(1, at("2024-03-11 00:00"), at("2024-03-11 00:00")));
    ASSERT_TRUE(reportAttivitaDriverGiornaliera(d, QStringLiteral("Rossi Mario"), QStringLiteral("I100000000000000"),
                                                QStringLiteral("11/03/2024"), QStringLiteral("11/03/2024")));
    expectPrinted(QStringLiteral("giorno.pdf"),
                  {"Dettaglio attività del conducente", "Conducente Rossi Mario", "Carta I100000000000000",
                   "dal 11/03/2024 al 11/03/2024", "3 Guida 10:00 11:00 01:00 Equipaggio; Out [00:30] AB123CD Conducente Italy",
                   "8 Interruzione/Riposo 20:00 00:00 04:00 Immissione manuale Conducente Italy",
                   "11/03/2024 10:30 1 Escluso dal campo di applicazione - Inizio", "Guida (di cui Out 0:30) 10:00 0:00 10:00",
                   "Lavoro totale 11:00 0:00 11:00", "Estrazione carta 6:00"});
}

namespace {
VehicleDayDetail vehicleDay(const char *from, const char *to, bool guidaSenzaCarta = false)
{
    VehicleDayDetail v;
    v.setVehicle(1, QStringLiteral("AB123CD"), QStringLiteral("ZFA00000000000001"));
    EXPECT_TRUE(v.build(at(from), at(to), guidaSenzaCarta));
    return v;
}

QStringList slotTotals(const VehicleDayDetail &v, int slot)
{
    const VehicleTotalsText t = v.refreshActivityCounter(slot);
    return {t.riposo, t.lavoro, t.disponibilita, t.guida, t.estrazione, t.totale};
}
} // namespace

TEST_F(DayDetailArchive, vehicleDayListsBothSlotsWithDriversPositionsAndTotals)
{
    const VehicleDayDetail v = vehicleDay("2024-03-12 00:00", "2024-03-12 00:00");
    EXPECT_EQ(vehicleLines(v.mtVehicleAct[0]),
              QStringList({"1|Slot vuoto|-1|00:00|05:30|05:30|Slot vuoto||0|0",
                           "2|Guida|3|05:30|06:00|00:30|Slot vuoto||0|0",
                           // the card inserted at 06:00:20 counts from 06:00; its first line is marked
                           "3|Lavoro|2|06:00|06:30|00:30|Immissione manuale|Rossi Mario|45.4|9.1",
                           "4|Guida|3|06:30|10:00|03:30||Rossi Mario|45.5|9.2",
                           "5|Interruzione/Riposo|0|10:00|10:45|00:45||Rossi Mario|0|0",
                           "6|Guida|3|10:45|14:00|03:15|Out [00:30]|Rossi Mario|0|0",
                           "7|Interruzione/Riposo|0|14:00|15:00|01:00|Slot vuoto||0|0",
                           "8|Guida|3|15:00|16:00|01:00|Slot vuoto; Out [00:15]||45.6|9.3",
                           "9|Interruzione/Riposo|0|16:00|00:00|08:00|Slot vuoto||0|0"}));
    EXPECT_EQ(vehicleLines(v.mtVehicleAct[1]),
              QStringList({"1|Slot vuoto|-1|00:00|06:00|06:00|Slot vuoto||0|0",
                           // a card still inserted: its holder from the last insertion before
                           "2|Disponibilità|1|06:00|14:00|08:00|Immissione manuale; Out [00:30]|Bianchi Luca|45.5|9.2",
                           "3|Lavoro|2|14:00|16:00|02:00|Out [00:15]|Bianchi Luca|45.6|9.3",
                           "4|Interruzione/Riposo|0|16:00|00:00|08:00||Bianchi Luca|0|0"}));
    EXPECT_EQ(v.mtVehicleAct[0].asText(0, "act_country"), QStringLiteral("Italy"));
    EXPECT_EQ(v.mtVehicleAct[0].asInt(3, "act_delta_secs"), 12600);
    // Rest, work, availability, driving, card absent, total work.
    EXPECT_EQ(slotTotals(v, 0), QStringList({"9:45", "0:30", "0:00", "8:15", "16:00", "8:45"}));
    EXPECT_EQ(slotTotals(v, 1), QStringList({"8:00", "2:00", "8:00", "0:00", "6:00", "10:00"}));
    // Odometer at the end of Monday and of Tuesday; 400 km in 8 h 15 of driving.
    const VehicleOdoText odo = v.refreshOdoInfo();
    EXPECT_EQ(QStringList({odo.begin, odo.end, odo.distance, odo.speed}), QStringList({"100000", "100400", "400", "48"}));
}

TEST_F(DayDetailArchive, vehicleDrivingWithoutCardKeepsOnlyThoseLinesAndAllTotals)
{
    const VehicleDayDetail v = vehicleDay("2024-03-12 00:00", "2024-03-12 00:00", true);
    EXPECT_EQ(vehicleLines(v.mtVehicleAct[0]), QStringList({"2|Guida|3|05:30|06:00|00:30|Slot vuoto||0|0",
                                                           "8|Guida|3|15:00|16:00|01:00|Slot vuoto; Out [00:15]||45.6|9.3"}));
    EXPECT_EQ(v.mtVehicleAct[1].rowCount(), 0);
    EXPECT_EQ(slotTotals(v, 0), QStringList({"9:45", "0:30", "0:00", "8:15", "16:00", "8:45"}));
}

TEST_F(DayDetailArchive, vehicleDaysAcrossOverlappingDownloadsStayInTimeOrder)
{
    // The later download was imported first: its rows have the lower keys.
    const VehicleDayDetail v = vehicleDay("2024-03-11 00:00", "2024-03-12 00:00");
    const MemTable &t = v.mtVehicleAct[0];
    ASSERT_EQ(t.rowCount(), 11);
    EXPECT_EQ(vehicleLines(t).mid(0, 3), QStringList({"1|Slot vuoto|-1|00:00|20:00|20:00|Slot vuoto||0|0",
                                                     "2|Guida|3|20:00|00:00|04:00|Slot vuoto||0|0",
                                                     "3|Interruzione/Riposo|0|00:00|05:30|05:30|Slot vuoto||0|0"}));
    for (int r = 1; r < t.rowCount(); ++r)
        EXPECT_EQ(t.asDateTime(r, "act_begin"), t.asDateTime(r - 1, "act_end")) << r;
    EXPECT_EQ(t.asDateTime(0, "actDate"), at("2024-03-11 00:00"));
    EXPECT_EQ(t.asDateTime(10, "actDate"), at("2024-03-12 00:00"));
    // From the end of Sunday (first download) to the end of Tuesday (second download).
    const VehicleOdoText odo = v.refreshOdoInfo();
    EXPECT_EQ(QStringList({odo.begin, odo.end, odo.distance, odo.speed}), QStringList({"99700", "100400", "700", "57"}));
}

TEST_F(DayDetailArchive, vehicleOdometerNeedsBothEnds)
{
    // Nothing recorded on the day before Sunday: no start, no distance, no speed.
    const VehicleDayDetail v = vehicleDay("2024-03-10 00:00", "2024-03-10 00:00");
    const VehicleOdoText odo = v.refreshOdoInfo();
    EXPECT_EQ(QStringList({odo.begin, odo.end, odo.distance, odo.speed}), QStringList({"", "99700", "", ""}));
    EXPECT_EQ(v.mtVehicleAct[0].rowCount(), 0);
}

TEST_F(DayDetailArchive, holderOfTheCardInTheSlot)
{
    // Rossi: slot 1 from 06:00:20 (read as 06:00) to 14:00; Bianchi: slot 2 from 05:59, still in.
    struct Case {
        int slot;
        const char *from, *to, *holder;
    } const cases[] = {{0, "2024-03-12 06:00", "2024-03-12 06:30", "Rossi Mario"}, // inserted before, withdrawn after
                       {0, "2024-03-12 10:45", "2024-03-12 14:00", "Rossi Mario"}, // withdrawn at the end
                       {0, "2024-03-12 05:00", "2024-03-12 15:00", "Rossi Mario"}, // inserted and withdrawn within
                       {0, "2024-03-12 05:30", "2024-03-12 07:00", "Rossi Mario"}, // inserted within, withdrawn after
                       {0, "2024-03-12 14:00", "2024-03-12 15:00", ""},            // already withdrawn
                       {0, "2024-03-12 04:00", "2024-03-12 05:00", ""},            // not yet inserted
                       {1, "2024-03-12 16:00", "2024-03-13 00:00", "Bianchi Luca"}, // still inserted
                       {1, "2024-03-12 05:00", "2024-03-12 05:30", ""}};
    VehicleDayDetail v;
    for (const Case &c : cases)
        EXPECT_EQ(v.getDriverInfo(at(c.from), at(c.to), QStringLiteral("AB123CD"), c.slot), QString::fromUtf8(c.holder))
            << c.slot << " " << c.from << " " << c.to;
}

TEST(DayDetailRules, averageSpeedRoundsHalvesToEven)
{
    struct Case {
        int km;
        int64_t drivingSecs;
        int speed;
    } const cases[] = {{300, 4 * 3600, 75}, {101, 2 * 3600, 50}, {99, 2 * 3600, 50}, {0, 3600, 0}, {50, 0, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(VehicleDayDetail::averageSpeed(c.km, c.drivingSecs), c.speed) << c.km << " " << c.drivingSecs;
}

TEST(DayDetailRules, mapAddressHoldsOnlyNumbers)
{
    const TUser before = ActiveUser;
    ActiveUser.MapUrl = TUser().MapUrl;
    EXPECT_EQ(VehicleDayDetail::mapUrl(QStringLiteral("45.5"), QStringLiteral("9.2")),
              QStringLiteral("https://www.google.com/maps/place/45.50000,9.20000"));
    EXPECT_EQ(VehicleDayDetail::mapUrl(QStringLiteral("-33.86"), QStringLiteral("151.2")),
              QStringLiteral("https://www.google.com/maps/place/-33.86000,151.20000"));
    for (const auto &[lat, lon] : std::initializer_list<std::pair<const char *, const char *>>{
             {"0", "0"}, {"0", "9.2"}, {"45.5", ""}, {"45.5;rm", "9"}, {"95", "9"}, {"45", "181"}, {"nan", "9"}})
        EXPECT_TRUE(VehicleDayDetail::mapUrl(QLatin1String(lat), QLatin1String(lon)).isEmpty()) << lat << " " << lon;
    // The address pattern is a setting; one that is no web address with both places is refused.
    EXPECT_EQ(Tdm::setSettingText(QStringLiteral("MAPURL"), QStringLiteral("https://www.openstreetmap.org/?mlat={LAT}&mlon={LON}")),
              QString());
    EXPECT_EQ(VehicleDayDetail::mapUrl(QStringLiteral("45.5"), QStringLiteral("9.2")),
              QStringLiteral("https://www.openstreetmap.org/?mlat=45.50000&mlon=9.20000"));
    EXPECT_FALSE(Tdm::setSettingText(QStringLiteral("MAPURL"), QStringLiteral("file:///etc/passwd?{LAT}{LON}")).isEmpty());
    EXPECT_FALSE(Tdm::setSettingText(QStringLiteral("MAPURL"), QStringLiteral("https://maps.example/{LAT}")).isEmpty());
    ActiveUser.MapUrl = QStringLiteral("javascript:alert(1)");
    EXPECT_TRUE(VehicleDayDetail::mapUrl(QStringLiteral("45.5"), QStringLiteral("9.2")).startsWith(QStringLiteral("https://")));
    ActiveUser = before;
}

TEST_F(DayDetailArchive, vehiclePrintHasBothSlotsAndTheOdometer)
{
    const VehicleDayDetail v = vehicleDay("2024-03-12 00:00", "2024-03-12 00:00");
    ASSERT_TRUE(reportAttivitaVeicoloGiornaliera(v, QStringLiteral("12/03/2024"), QStringLiteral("12/03/2024")));
    expectPrinted(QStringLiteral("veicolo.pdf"),
                  {"Dettaglio attività del veicolo", "Targa AB123CD", "Telaio ZFA00000000000001", "Odometro partenza 100000",
                   "Odometro arrivo 100400", "Distanza (Km) 400", "Velocità media 48", "Lettore 1", "Lettore 2",
                   "4 Guida 06:30 10:00 03:30 Rossi Mario Italy 45.5 9.2",
                   "2 Disponibilità 06:00 14:00 08:00 Immissione manuale; Out [00:30] Bianchi Luca Italy 45.5 9.2",
                   "Totali Lettore 1", "9:45 0:30 0:00 8:15 16:00 8:45", "8:00 2:00 8:00 0:00 6:00 10:00"});
}
