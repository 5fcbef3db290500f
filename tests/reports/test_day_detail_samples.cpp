// The vehicle day detail over the sample VU downloads, imported with the storage code: every
// recorded day of both slots gives lines that follow one another to the end of the day, totals
// that add up to the lines, and an odometer that does not run backwards. Skips without
// ../shared/samples; prints nothing of the files' contents.

#include "ReportTestSupport.h"
#include "StorageFixture.h"

#include "reports/VehicleDayDetail.h"

class VehicleDaySamples : public StorageTest {};

TEST_F(VehicleDaySamples, everyRecordedDayHasContiguousLinesAndMatchingTotals)
{
    SKIP_WITHOUT_SAMPLES();
    for (const char *name : {"anon_vu_000.DDD", "anon_vu_001.DDD", "anon_vu_003.DDD"}) {
        db().wipe();
        auto f = decodeDownload(samplesDir() + QStringLiteral("/vu/") + QLatin1String(name));
        ASSERT_TRUE(f) << name;
        ASSERT_TRUE(f->UpdateVehicleDB(TDateTime(), TACHO_SUCCESSFULL)) << name;

        auto q = db().tdm->creaQuery(QStringLiteral(
            "SELECT V.VEHICLES_ID, V.VEHICLE_REGISTRATION_NUMBER, V.VEHICLE_IDENTIFICATION_NUMBER, A.ACTIVITY_DATE "
            "FROM VEHICLES V JOIN VEHICLE_CARD_ACTIVITIES A ON A.VRN = V.VEHICLE_REGISTRATION_NUMBER ORDER BY A.ACTIVITY_DATE"));
        q->execute();
        int days = 0, lines = 0;
        while (q->next()) {
            const TDateTime day = q->asDateTime(3).date();
            VehicleDayDetail v;
            v.setVehicle(q->asInt(0), q->asText(1), q->asText(2));
            ASSERT_TRUE(v.build(day, day, false)) << name;
            ++days;
            for (int slot = 0; slot < 2; ++slot) {
                const MemTable &t = v.mtVehicleAct[size_t(slot)];
                int64_t secs = 0;
                for (int r = 0; r < t.rowCount(); ++r) {
                    EXPECT_GE(t.asInt(r, "act_delta_secs"), 0) << name << " slot " << slot;
                    if (r > 0) {
                        EXPECT_EQ(t.asDateTime(r, "act_begin"), t.asDateTime(r - 1, "act_end")) << name << " slot " << slot;
                    }
                    secs += t.asInt(r, "act_delta_secs") / 60 * 60;
                }
                lines += t.rowCount();
                if (t.rowCount() == 0)
                    continue;
                EXPECT_EQ(t.asDateTime(t.rowCount() - 1, "act_end"), day.addDays(1)) << name << " slot " << slot;
                // Every line counts once in rest, availability, work or driving, except an empty
                // slot's first one (only card absent).
                const TVehicleSlotCounter &c = v.FactivityCounter[size_t(slot)];
                const int64_t firstEmpty = t.asInt(0, "act_type") == -1 ? t.asInt(0, "act_delta_secs") / 60 * 60 : 0;
                EXPECT_EQ(int64_t(c.riposo) + c.disponibilita + c.lavoro + c.guida + firstEmpty, secs) << name << " slot " << slot;
            }
            if (v.FOdoBegin >= 0 && v.FOdoEnd >= 0) {
                EXPECT_GE(v.FOdoEnd, v.FOdoBegin) << name;
            }
        }
        EXPECT_GT(days, 0) << name;
        EXPECT_GT(lines, 0) << name;
    }
}
