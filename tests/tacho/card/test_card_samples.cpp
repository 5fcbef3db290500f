// The sample card downloads: every file decodes cleanly, the anonymised ones match the
// values another decoder found block by block, and the real ones yield readable holder
// data. Nothing personal from the real files is printed.

#include "core/Codec.h"
#include "TestSupport.h"
#include "tacho/TTachoFile.h"
#include "tacho/card/CardEFs.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

// Readable failure messages for the row comparisons (anonymised data only).
inline void PrintTo(const QString &s, std::ostream *os) { *os << s.toStdString(); }

namespace {

// Decodes the sample card files and checks the results in three tests: structural counts for every
// file, a value by value comparison for the anonymised ones, and plausibility checks for the real
// ones. For the comparison, each EF has a pair of helpers, one turning the decoded records into
// text rows and one turning the golden JSON into rows of the same layout, so a change to one
// format string needs the same change in its partner. decodeSample() supplies the decoded file,
// golden() the reference block, pick() the structure of the wanted generation, and sameRows() the
// verdict. The helpers for our side mostly drop nothing, while the golden ones skip unused
// records, so the decoder itself must keep only the used ones.
struct Decoded {
    std::vector<uint8_t> bytes;
    std::unique_ptr<TTachoFile> file = std::make_unique<TTachoFile>();
    bool ok = false;
};

Decoded decodeSample(const QString &name)
{
    // ok starts as false and is set only by the parse below, so a missing card type and a failed
    // parse look the same to callers that test ok alone.
    Decoded d;
    d.bytes = toVector(readWholeFile(samplesDir() + QStringLiteral("/cards/") + name));
    // Detection has to come first, because it sets the srcType that decides whether the bytes are
    // parsed as a card at all.
    d.file->detect(Bytes(d.bytes));
    if (d.file->srcType == SRC_TYPE_CARD)
        d.ok = d.file->DriversParse(Bytes(d.bytes));
    return d;
}

// A zero time becomes an empty string, which equals what QJsonValue::toString() gives for a key
// the golden JSON lacks. An unset time therefore matches an absent one without a special case.
QString iso(uint32_t t) { return t == 0 || UnixToDateTime(t).isZero() ? QString() : UnixToDateTime(t).toIso(); }
// Reads four decimal digits, one from each group of four bits, with the highest first: 0x0123
// gives 0*1000 + 1*100 + 2*10 + 3 = 123. The golden files hold the counter as a plain number, so
// the two agree only after this conversion.
unsigned bcd4(uint16_t v) { return ((v >> 12) & 15) * 1000 + ((v >> 8) & 15) * 100 + ((v >> 4) & 15) * 10 + (v & 15); }

// The golden block of one EF and generation, e.g. ("EF_PLACES", 2).
QJsonObject golden(const QString &sample, const QString &ef, int generation)
{
    // Each sample has its own folder of golden files, named after the sample without its
    // extension.
    QDir dir(samplesDir() + QStringLiteral("/golden/") + sample);
    const QStringList files =
        dir.entryList({QStringLiteral("*-%1-GENERATION_%2-DATA.golden.json").arg(ef).arg(generation)}, QDir::Files);
    // No match and several matches both give an empty object. Callers read an empty object as
    // "this card has no such block", so a duplicate golden file would look like a missing one.
    if (files.size() != 1)
        return {};
    return QJsonDocument::fromJson(readWholeFile(dir.filePath(files.first()))).object();
}

// Golden values come either bare or wrapped as an object with a "value" member, and both forms are
// accepted here. A missing key gives an empty string.
QString text(const QJsonValue &v) { return v.isObject() ? v.toObject().value("value").toString() : v.toString(); }
// The same unwrapping for numbers. A missing or non-numeric value gives 0.
int count(const QJsonValue &v) { return v.isObject() ? v.toObject().value("value").toInt() : v.toInt(); }

// --- one comparison per EF: our rows against the golden rows, as text -------------------

// The golden decoder leaves out all-zero change words (the anonymised days run past
// midnight and carry one where their clock wraps); every word is kept here, so such
// words are counted apart and left out of the rows.
QStringList activityRows(const TEF_Driver_Activity_Data &a, int *zeroWords = nullptr)
{
    QStringList rows;
    for (const TCardActivityDailyRecord &d : a.activityDailyRecords) {
        // The presence counter is stored as BCD and goes through bcd4(), while the distance is
        // used as it is.
        QString row = QStringLiteral("%1 p%2 km%3:").arg(iso(d.activityRecordDate)).arg(bcd4(d.activityDailyPresenceCounter)).arg(d.activityDayDistance);
        for (const TCardActivityChangeInfo &c : d.activityChangeInfos) {
            // The test is on the whole word, so an entry at minute 0 with any other bit set still
            // gets into the row.
            if (c.value == 0) {
                // The caller's counter is added to and never reset here, so it must be initialised
                // before the call.
                if (zeroWords)
                    ++*zeroWords;
                continue;
            }
            // The card status is inverted because the golden side prints "inserted": status 0
            // prints as 1. Slot 0, driving status 0, card status 0, activity 3 at minute 480 gives
            // " 0013@480".
            row += QStringLiteral(" %1%2%3%4@%5").arg(c.slot).arg(c.drivingStatus).arg(1 - c.cardStatus).arg(c.activity).arg(c.time_);
        }
        // A day is added even when none of its words were printed, which keeps the row count equal
        // to the number of daily records.
        rows << row;
    }
    return rows;
}

// Builds the rows activityRows() must produce, turning the golden names and booleans back into the
// numeric codes of the change words.
QStringList goldenActivityRows(const QJsonObject &g)
{
    // The position in this list is the activity code, so the order matters: DRIVING is at index 3
    // and prints as 3. A name not listed gives -1 from indexOf().
    static const QStringList activities{"BREAK_REST", "AVAILABILITY", "WORK", "DRIVING"};
    QStringList rows;
    for (const QJsonValue &v : g.value("dailyRecords").toArray()) {
        const QJsonObject d = v.toObject();
        QString row = QStringLiteral("%1 p%2 km%3:").arg(d.value("activityRecordDate").toString()).arg(count(d.value("activityDailyPresenceCounter"))).arg(d.value("activityDayDistance").toInt());
        for (const QJsonValue &cv : d.value("activityChangeInfo").toArray()) {
            const QJsonObject c = cv.toObject();
            // A driver slot prints 0 and any other slot 1; crew and inserted print 1 when true.
            // DRIVER_SLOT, no crew, inserted, DRIVING at 480 gives " 0013@480", the same text as
            // on our side.
            row += QStringLiteral(" %1%2%3%4@%5")
                       .arg(c.value("slot").toString() == "DRIVER_SLOT" ? 0 : 1)
                       .arg(c.value("crew").toBool() ? 1 : 0)
                       .arg(c.value("inserted").toBool() ? 1 : 0)
                       .arg(activities.indexOf(c.value("activity").toString()))
                       .arg(c.value("timeOfChangeMinutes").toInt());
        }
        rows << row;
    }
    return rows;
}

// Flattens the records, which are stored in groups, into one list: group by group, and in stored
// order within a group. The row callback sets the text, so events and faults share this code
// despite their different field names.
template <class Groups, class Row>
QStringList eventRows(const Groups &groups, Row row)
{
    QStringList rows;
    for (const auto &group : groups)
        for (const auto &r : group)
            rows << row(r);
    return rows;
}

// The prefix selects the key names: "event" reads eventBeginTime and eventEndTime, "fault" reads
// faultBeginTime and faultEndTime.
QStringList goldenEventRows(const QJsonObject &g, const char *list, const char *prefix)
{
    QStringList rows;
    for (const QJsonValue &v : g.value(list).toArray()) {
        const QJsonObject e = v.toObject();
        // Only entries flagged valid give a row. eventRows() has no such filter, so the lists
        // match only if the decoder has already left the unused records out.
        if (e.value("valid").toBool())
            rows << e.value(QStringLiteral("%1BeginTime").arg(prefix)).toString() + u' ' + e.value(QStringLiteral("%1EndTime").arg(prefix)).toString();
    }
    return rows;
}

// Takes the records of either generation, whose types differ. Whether the VIN is appended depends
// on the record type, not on an argument.
template <class Records>
QStringList vehicleRows(const Records &records)
{
    QStringList rows;
    for (const auto &v : records) {
        // The registration number is filled in last, so a percent sign followed by a digit inside
        // it cannot be taken for a placeholder by a later arg().
        QString row = QStringLiteral("%1-%2 %3..%4 #%5 %6").arg(v.vehicleOdometerBegin).arg(v.vehicleOdometerEnd).arg(iso(v.vehicleFirstUse), iso(v.vehicleLastUse)).arg(v.vuDataBlockCounter).arg(registrationNumberText(v.vehicleRegistration.vehicleRegistrationNumber));
        // Checked at compile time: for a record type without this member the branch is discarded,
        // so the same template compiles for both.
        if constexpr (requires { v.vehicleIdentificationNumber; })
            row += u' ' + ansiToUnicode(Bytes(v.vehicleIdentificationNumber));
        rows << row;
    }
    return rows;
}

// withVin must be true exactly when vehicleRows() is given records that have a VIN member;
// otherwise each row differs by its last part.
QStringList goldenVehicleRows(const QJsonObject &g, bool withVin)
{
    QStringList rows;
    for (const QJsonValue &rv : g.value("records").toArray()) {
        const QJsonObject v = rv.toObject();
        const QString first = v.value("vehicleFirstUse").toString();
        // A record with no first use, or one at the start of the Unix epoch, is an unused place in
        // the golden list and gives no row.
        if (first.isEmpty() || first.startsWith("1970-01-01T00:00:00"))
            continue;
        // The number is trimmed to remove its padding; our side relies on registrationNumberText()
        // to give it without any.
        QString row = QStringLiteral("%1-%2 %3..%4 #%5 %6").arg(v.value("vehicleOdometerBeginKm").toInt()).arg(v.value("vehicleOdometerEndKm").toInt()).arg(first, v.value("vehicleLastUse").toString()).arg(count(v.value("vuDataBlockCounter"))).arg(text(v.value("vehicleRegistration").toObject().value("number")).trimmed());
        if (withVin)
            row += u' ' + v.value("vehicleIdentificationNumber").toString();
        rows << row;
    }
    return rows;
}

// Both generations are read through the same type, so the GNSS fields can be named for either.
// withGnss decides at run time whether they are printed, and must have the same value as in
// goldenPlaceRows().
QStringList placeRows(const TEF_Places &p, bool withGnss)
{
    QStringList rows;
    for (const TPlaceRecord &r : p.placeRecords) {
        // The country is compared by name in upper case, to meet the golden spelling once its
        // underscores are replaced.
        QString row = QStringLiteral("%1 %2 r%3 %4").arg(iso(r.entryTime)).arg(r.vehicleOdometerValue).arg(r.dailyWorkPeriodRegion).arg(getNationNumeric(r.dailyWorkPeriodCountry).toUpper());
        if (withGnss)
            row += QStringLiteral(" %1 %2,%3").arg(iso(r.entryGNSSPlaceRecord.timeStamp)).arg(r.entryGNSSPlaceRecord.latitude).arg(r.entryGNSSPlaceRecord.longitude);
        rows << row;
    }
    return rows;
}

QStringList goldenPlaceRows(const QJsonObject &g, bool withGnss)
{
    QStringList rows;
    for (const QJsonValue &rv : g.value("records").toArray()) {
        const QJsonObject r = rv.toObject();
        const QString entry = r.value("entryTime").toString();
        // Skips unused places by the same rule as for vehicles: no entry time, or the start of the
        // epoch.
        if (entry.isEmpty() || entry.startsWith("1970-01-01T00:00:00"))
            continue;
        // The golden region is a Base64 string of raw bytes, of which the first is the region
        // code: "BQ==" decodes to the byte 5 and prints as "r5".
        const QByteArray region = QByteArray::fromBase64(r.value("dailyWorkPeriodRegion").toString().toLatin1());
        // The cast to uint8_t keeps codes above 127 positive: the byte 0xC8 prints as 200 and not
        // as -56. An empty region counts as 0.
        QString row = QStringLiteral("%1 %2 r%3 %4").arg(entry).arg(r.value("vehicleOdometerKm").toInt()).arg(region.isEmpty() ? 0 : uint8_t(region[0])).arg(r.value("dailyWorkPeriodCountry").toString().replace(u'_', u' '));
        if (withGnss) {
            const QJsonObject gnss = r.value("entryGnssPlaceRecord").toObject();
            const QJsonObject geo = gnss.value("geoCoordinates").toObject();
            // Latitude and longitude are compared as the stored integers, without conversion to
            // degrees, so no rounding can hide a difference.
            row += QStringLiteral(" %1 %2,%3").arg(gnss.value("timestamp").toString()).arg(geo.value("latitude").toInt()).arg(geo.value("longitude").toInt());
        }
        rows << row;
    }
    return rows;
}

// Only the entry time is put in the row, so a wrong condition type would not show up in this
// comparison.
QStringList conditionRows(const TEF_Specific_Conditions &s)
{
    QStringList rows;
    for (const TSpecificConditionRecord &r : s.specificConditionRecords)
        rows << iso(r.entryTime);
    return rows;
}

// The times of the used records alone, to pair with conditionRows().
QStringList goldenConditionRows(const QJsonObject &g)
{
    QStringList rows;
    for (const QJsonValue &rv : g.value("records").toArray()) {
        const QString entry = rv.toObject().value("entryTime").toString();
        if (!entry.isEmpty() && !entry.startsWith("1970-01-01T00:00:00"))
            rows << entry;
    }
    return rows;
}

// Nine fields in a fixed order joined by '|', so one comparison covers the whole EF and a failure
// shows which field differs. goldenIdentificationRow() must keep the same order.
QString identificationRow(const TEF_Identification &i)
{
    const TCardIdentification &c = i.cardIdentification;
    const TDriverCardHolderIdentification &h = i.driverCardHolderIdentification;
    return QStringList{getCardNumberString(c.cardNumber), decodeName(c.cardIssuingAuthorityName), iso(c.cardIssueDate),
                       iso(c.cardValidityBegin), iso(c.cardExpiryDate), decodeName(h.cardHolderName.holderSurname),
                       decodeName(h.cardHolderName.holderFirstNames),
                       QStringLiteral("%1-%2-%3").arg(h.cardHolderBirthDate.year).arg(h.cardHolderBirthDate.month).arg(h.cardHolderBirthDate.day),
                       ansiToUnicode(Bytes(h.cardHolderPreferredLanguage))}
        .join(u'|');
}

// The golden file splits the card number into three parts. They are put together as identification
// number, replacement index, renewal index, to match getCardNumberString().
QString goldenIdentificationRow(const QJsonObject &g)
{
    const QJsonObject id = g.value("driverIdentification").toObject();
    const QJsonObject birth = g.value("cardHolderBirthDate").toObject();
    return QStringList{text(id.value("driverIdentificationNumber")).trimmed() + text(id.value("cardReplacementIndex")) + text(id.value("cardRenewalIndex")),
                       text(g.value("cardIssuingAuthorityName")).trimmed(), g.value("cardIssueDate").toString(),
                       g.value("cardValidityBegin").toString(), g.value("cardExpiryDate").toString(),
                       text(g.value("cardHolderSurname")).trimmed(), text(g.value("cardHolderFirstNames")).trimmed(),
                       QStringLiteral("%1-%2-%3").arg(birth.value("year").toInt()).arg(birth.value("month").toInt()).arg(birth.value("day").toInt()),
                       text(g.value("cardHolderPreferredLanguage"))}
        .join(u'|');
}

// Row lists compared one row at a time, so that a failure shows the first row that differs.
::testing::AssertionResult sameRows(const QStringList &ours, const QStringList &theirs)
{
    // Only the length both lists share is walked, so neither index can run past its end.
    for (qsizetype i = 0; i < std::min(ours.size(), theirs.size()); ++i)
        if (ours[i] != theirs[i])
            return ::testing::AssertionFailure() << "row " << i << ":\n  ours:   " << ours[i].toStdString()
                                                 << "\n  golden: " << theirs[i].toStdString();
    // Reached when all shared rows are equal. If ours has 3 rows and the golden list has 4, with
    // the first three alike, the message is "3 rows against 4".
    if (ours.size() != theirs.size())
        return ::testing::AssertionFailure() << ours.size() << " rows against " << theirs.size();
    return ::testing::AssertionSuccess();
}

// Gives both generations as a pointer to the first one's type, so the checks are written once; G2
// must convert to G1 by static_cast. The pointer is null if the card lacks the EF, and it is not
// owned: it is valid only while the TTachoFile lives.
template <class G1, class G2>
const G1 *pick(int generation, const std::unique_ptr<G1> &gen1, const std::unique_ptr<G2> &gen2)
{
    return generation == 1 ? gen1.get() : static_cast<const G1 *>(gen2.get());
}

// Readable text: not empty, no control or replacement characters.
bool readable(const QString &s)
{
    // Text made only of blanks counts as unreadable, as a name field holding just its padding
    // would be.
    if (s.trimmed().isEmpty())
        return false;
    // U+FFFD is what a text decoder puts in place of bytes it cannot convert, so finding one
    // points to a wrong code page or a wrong offset.
    for (QChar c : s)
        if (c.unicode() < 32 || c == QChar::ReplacementCharacter)
            return false;
    return true;
}

// Each name serves twice: with ".DDD" added it is the card file, and as it stands it is the folder
// of its golden files.
const char *const AnonSamples[] = {"anon_card_000", "anon_card_001", "anon_card_002", "anon_card_003",
                                   "anon_card_004", "anon_card_005", "anon_card_006", "anon_card_007"};

} // namespace

TEST(CardSamples, everySampleDecodesWithoutErrorAndCountsBothGenerations)
{
    SKIP_WITHOUT_SAMPLES();
    const QStringList files = QDir(samplesDir() + "/cards").entryList({"*.DDD", "*.TGD"}, QDir::Files, QDir::Name);
    // The eight anonymised files and the two real ones. The exact number makes a missing sample
    // fail here instead of being silently left untested, and it has to be raised when a sample is
    // added.
    ASSERT_EQ(files.size(), 10);
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString &name = files[i];
        SCOPED_TRACE("sample file #" + std::to_string(i)); // real file names carry card numbers
        Decoded d = decodeSample(name);
        const TTachoFile &f = *d.file;
        EXPECT_EQ(f.srcType, SRC_TYPE_CARD);
        EXPECT_TRUE(d.ok);
        EXPECT_EQ(f.parseError, 0);
        EXPECT_TRUE(f.driverCardFileRec.active);
        // The second generation's application identification decides which kind of card this is;
        // the other generation 2 EFs checked below must be present or absent together with it.
        const bool gen2 = f.EF_Application_Identification2 != nullptr;
        // An EF that exists in both generations must be counted once for each, so 2 on a
        // generation 2 card and 1 otherwise. The ICC block is expected once in either case.
        const int perEF = gen2 ? 2 : 1;
        EXPECT_EQ(f.driverCardFileRec.ef_Identification, perEF);
        EXPECT_EQ(f.driverCardFileRec.ef_Driver_Activity_Data, perEF);
        EXPECT_EQ(f.driverCardFileRec.ef_Vehicles_Used, perEF);
        EXPECT_EQ(f.driverCardFileRec.ef_Icc, 1);
        EXPECT_EQ(gen2, f.EF_Driver_Activity_Data2 != nullptr);
        EXPECT_EQ(gen2, f.EF_Places2 != nullptr);
        EXPECT_EQ(gen2, f.EF_Events_Data2 != nullptr);
        // A fatal check, because the pointer is dereferenced right after it.
        ASSERT_TRUE(f.EF_Identification);
        EXPECT_EQ(f.EF_Identification->cardType, DRIVER_CARD);
        if (gen2)
            EXPECT_EQ(f.EF_Events_Data2->getEventsRegCount(), 11);
        // The number of event groups depends on the generation: 6 in the first and 11 in the
        // second. Faults have 2 groups in the first.
        EXPECT_EQ(f.EF_Events_Data->getEventsRegCount(), 6);
        EXPECT_EQ(f.EF_Faults_Data->getFaultsRegCount(), 2);
        // The signed EFs keep their bytes for the signature check.
        EXPECT_EQ(f.EF_Identification->rawSize, 143);
        EXPECT_EQ(f.EF_Identification->rawData.size(), 143u);
    }
}

TEST(CardSamples, anonymisedFilesMatchTheGoldenValues)
{
    SKIP_WITHOUT_SAMPLES();
    for (const char *sample : AnonSamples) {
        Decoded d = decodeSample(QString::fromLatin1(sample) + ".DDD");
        // ok is also false when the file was not recognised as a card, so this covers detection as
        // well as parsing.
        ASSERT_TRUE(d.ok) << sample;
        const TTachoFile &f = *d.file;
        for (int gen : {1, 2}) {
            SCOPED_TRACE(std::string(sample) + " generation " + std::to_string(gen));
            const QJsonObject gAct = golden(sample, "EF_DRIVER_ACTIVITY_DATA", gen);
            // The activity block stands for the whole generation. If it is absent, this must be
            // generation 2 and the decoder must not have found that generation either; a missing
            // generation 1 block therefore fails instead of being skipped.
            if (gAct.isEmpty()) {
                EXPECT_EQ(gen, 2);
                EXPECT_FALSE(f.EF_Application_Identification2);
                continue;
            }
            const TEF_Driver_Activity_Data *act = pick(gen, f.EF_Driver_Activity_Data, f.EF_Driver_Activity_Data2);
            ASSERT_TRUE(act);
            EXPECT_EQ(act->activityPointerOldestDayRecord, gAct.value("oldestDayRecordIndex").toInt());
            EXPECT_EQ(act->activityPointerNewestRecord, gAct.value("newestDayRecordIndex").toInt());
            // Must start at 0, as activityRows() only adds to it.
            int zeroWords = 0;
            const QStringList days = activityRows(*act, &zeroWords);
            EXPECT_EQ(days.size(), gAct.value("dailyRecords").toArray().size());
            size_t changes = 0, goldenChanges = 0;
            for (const TCardActivityDailyRecord &day : act->activityDailyRecords)
                changes += day.activityChangeInfos.size();
            for (const QJsonValue &day : gAct.value("dailyRecords").toArray())
                goldenChanges += size_t(day.toObject().value("activityChangeInfo").toArray().size());
            // Makes up for the words left out of the rows: with 10 decoded words of which 2 are
            // zero, the golden file must hold 8, since 10 = 8 + 2. Without this check, a wrongly
            // zeroed word would be reported only as a row difference.
            EXPECT_EQ(changes, goldenChanges + size_t(zeroWords));
            EXPECT_TRUE(sameRows(days, goldenActivityRows(gAct)));

            const TEF_Events_Data *ev = pick(gen, f.EF_Events_Data, f.EF_Events_Data2);
            ASSERT_TRUE(ev);
            EXPECT_EQ(eventRows(ev->cardEventRecords, [](const TCardEventRecord &r) { return iso(r.eventBeginTime) + u' ' + iso(r.eventEndTime); }),
                      goldenEventRows(golden(sample, "EF_EVENTS_DATA", gen), "events", "event"));
            const TEF_Faults_Data *fa = pick(gen, f.EF_Faults_Data, f.EF_Faults_Data2);
            ASSERT_TRUE(fa);
            EXPECT_EQ(eventRows(fa->cardFaultRecords, [](const TCardFaultRecord &r) { return iso(r.faultBeginTime) + u' ' + iso(r.faultEndTime); }),
                      goldenEventRows(golden(sample, "EF_FAULTS_DATA", gen), "faults", "fault"));

            const QJsonObject gVeh = golden(sample, "EF_VEHICLES_USED", gen);
            // Vehicles do not go through pick(): the record types differ between the generations,
            // and reading the second as the first would lose the VIN.
            if (gen == 1) {
                ASSERT_TRUE(f.EF_Vehicles_Used);
                EXPECT_EQ(f.EF_Vehicles_Used->vehiclePointerNewestRecord, gVeh.value("newestRecordIndex").toInt());
                EXPECT_TRUE(sameRows(vehicleRows(f.EF_Vehicles_Used->cardVehicleRecords), goldenVehicleRows(gVeh, false)));
            } else {
                ASSERT_TRUE(f.EF_Vehicles_Used2);
                EXPECT_EQ(f.EF_Vehicles_Used2->vehiclePointerNewestRecord, gVeh.value("newestRecordIndex").toInt());
                EXPECT_TRUE(sameRows(vehicleRows(f.EF_Vehicles_Used2->cardVehicleRecords), goldenVehicleRows(gVeh, true)));
            }

            const QJsonObject gPla = golden(sample, "EF_PLACES", gen);
            const TEF_Places *pla = pick(gen, f.EF_Places, f.EF_Places2);
            ASSERT_TRUE(pla);
            EXPECT_EQ(pla->placePointerNewestRecord, gPla.value("newestRecordIndex").toInt());
            // The GNSS part is asked for on both sides with the same condition, since only
            // generation 2 rows are compared with it.
            EXPECT_TRUE(sameRows(placeRows(*pla, gen == 2), goldenPlaceRows(gPla, gen == 2)));

            const TEF_Specific_Conditions *sc = pick(gen, f.EF_Specific_Conditions, f.EF_Specific_Conditions2);
            ASSERT_TRUE(sc);
            EXPECT_TRUE(sameRows(conditionRows(*sc), goldenConditionRows(golden(sample, "EF_SPECIFIC_CONDITIONS", gen))));

            const TEF_Identification *id = pick(gen, f.EF_Identification, f.EF_Identification2);
            ASSERT_TRUE(id);
            EXPECT_EQ(identificationRow(*id), goldenIdentificationRow(golden(sample, "EF_IDENTIFICATION", gen)));

            const QJsonObject gApp = golden(sample, "EF_APPLICATION_IDENTIFICATION", gen).value("driver").toObject();
            const TEF_Application_Identification *app = pick(gen, f.EF_Application_Identification, f.EF_Application_Identification2);
            ASSERT_TRUE(app);
            EXPECT_EQ(app->noOfEventsPerType, gApp.value("eventsPerTypeCount").toInt());
            EXPECT_EQ(app->noOfFaultsPerType, gApp.value("faultsPerTypeCount").toInt());
            EXPECT_EQ(app->noOfCardVehicleRecords, gApp.value("cardVehicleRecordsCount").toInt());
            EXPECT_EQ(app->noOfCardPlaceRecords, gApp.value("cardPlaceRecordsCount").toInt());

            const QJsonObject gUse = golden(sample, "EF_CURRENT_USAGE", gen);
            const TEF_Current_Usage *use = pick(gen, f.EF_Current_Usage, f.EF_Current_Usage2);
            // This EF may be absent from a card. Presence has to agree in both directions: a null
            // pointer goes with an empty golden block, and the value is compared only if the EF
            // exists.
            EXPECT_EQ(use != nullptr, !gUse.isEmpty());
            if (use)
                EXPECT_EQ(iso(use->sessionOpenTime), gUse.value("sessionOpenTime").toString());

            const QJsonObject gDown = golden(sample, "EF_CARD_DOWNLOAD_DRIVER", gen);
            const TEF_Card_Download *down = pick(gen, f.EF_Card_Download, f.EF_Card_Download2);
            EXPECT_EQ(down != nullptr, !gDown.isEmpty());
            if (down)
                EXPECT_EQ(iso(down->LastCardDownload), gDown.value("timestamp").toString());

            const QJsonObject gLic = golden(sample, "EF_DRIVING_LICENCE_INFO", gen);
            const TEF_Driving_Licence_Info *lic = pick(gen, f.EF_Driving_Licence_Info, f.EF_Driving_Licence_Info2);
            EXPECT_EQ(lic != nullptr, !gLic.isEmpty());
            if (lic) {
                EXPECT_TRUE(lic->isValid);
                // Neither side is trimmed here, so padding in the licence number has to match too.
                EXPECT_EQ(ansiToUnicode(Bytes(lic->drivingLicenceNumber)), text(gLic.value("drivingLicenceNumber")));
            }
        }
    }
}

TEST(CardSamples, realFilesGiveReadableHolderDataAndTheirSignatureBlocks)
{
    SKIP_WITHOUT_SAMPLES();
    // The label goes into the trace in place of the file name. signatures is the number of
    // signature blocks expected in that file.
    struct Case {
        const char *label; // the second file's name carries its card number
        const char *file;
        int signatures;
    } const cases[] = {{"real gen1 #1", "real_gen1_ru_2016.DDD", 12},
                       {"real gen1 #2", "C_E22396565Q000000_E_20070220_1759.TGD", 9}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Decoded d = decodeSample(QString::fromLatin1(c.file));
        ASSERT_TRUE(d.ok);
        const TTachoFile &f = *d.file;
        ASSERT_TRUE(f.EF_Identification);
        const TEF_Identification &id = *f.EF_Identification;
        const QString number = getCardNumberString(id.cardIdentification.cardNumber);
        EXPECT_EQ(number.size(), 16);
        // Tested as a single condition, so a failure prints true or false and not the number
        // itself. The checks of the names and the birth date below work the same way.
        EXPECT_TRUE(std::all_of(number.begin(), number.end(), [](QChar ch) { return ch.isLetterOrNumber(); }));
        EXPECT_TRUE(readable(decodeName(id.driverCardHolderIdentification.cardHolderName.holderSurname)));
        EXPECT_TRUE(readable(decodeName(id.driverCardHolderIdentification.cardHolderName.holderFirstNames)));
        EXPECT_TRUE(readable(decodeName(id.cardIdentification.cardIssuingAuthorityName)));
        const TDatef &birth = id.driverCardHolderIdentification.cardHolderBirthDate;
        EXPECT_TRUE(birth.year > 1900 && birth.year < 2010 && birth.month >= 1 && birth.month <= 12 && birth.day >= 1 && birth.day <= 31);
        EXPECT_GT(id.cardIdentification.cardExpiryDate, id.cardIdentification.cardIssueDate);

        // Days run from the oldest to the newest, each at midnight, change times within the day.
        ASSERT_TRUE(f.EF_Driver_Activity_Data);
        const auto &days = f.EF_Driver_Activity_Data->activityDailyRecords;
        // Ensures that the loop below has days to check; with an empty list it would pass without
        // testing anything.
        ASSERT_GT(days.size(), 20u);
        for (size_t i = 0; i < days.size(); ++i) {
            // Times are in seconds, and a day has 24 * 3600 = 86400 of them, so a remainder of 0
            // means midnight UTC.
            EXPECT_EQ(days[i].activityRecordDate % 86400, 0u);
            // Strictly greater, so a day decoded twice fails as well as one out of order. The
            // records must already be unrolled into date order by the decoder.
            if (i > 0)
                EXPECT_GT(days[i].activityRecordDate, days[i - 1].activityRecordDate);
            // Change times are minutes of the day, from 0 to 24 * 60 - 1 = 1439.
            for (const TCardActivityChangeInfo &ch : days[i].activityChangeInfos)
                EXPECT_LT(ch.time_, 1440);
        }
        ASSERT_TRUE(f.EF_Vehicles_Used);
        EXPECT_FALSE(f.EF_Vehicles_Used->cardVehicleRecords.empty());
        ASSERT_TRUE(f.EF_Places);
        EXPECT_FALSE(f.EF_Places->placeRecords.empty());

        ASSERT_TRUE(f.EF_Card_Certificate);
        ASSERT_TRUE(f.EF_CA_Certificate);
        EXPECT_EQ(f.driverCardFileRec.ef_Card_Certificate, 1);
        int seen = 0;
        // A slot counts as filled unless its fileId is -1. All twelve slots are filled in the
        // first file, and nine of them in the second.
        for (const TDriversSignature *s :
             {&f.EF_Application_Identification_Signature, &f.EF_Identification_Signature, &f.EF_Events_Data_Signature,
              &f.EF_Faults_Data_Signature, &f.EF_Driver_Activity_Data_Signature, &f.EF_Vehicles_Used_Signature,
              &f.EF_Places_Signature, &f.EF_Control_Activity_Data_Signature, &f.EF_Specific_Conditions_Signature,
              &f.EF_Card_Download_Signature, &f.EF_Driving_Licence_Info_Signature, &f.EF_Current_Usage_Signature})
            seen += s->fileId != -1;
        EXPECT_EQ(seen, c.signatures);
        EXPECT_EQ(f.EF_Identification_Signature.fileId, EF_IDENTIFICATION_SIGN_FID);
        // The second generation's slot is expected to hold 0 on these cards, not -1, so the test
        // used in the loop above would wrongly count it as filled.
        EXPECT_EQ(f.EF_Identification_Signature2.fileId, 0);
    }
}
