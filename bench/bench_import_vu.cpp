// VU storage into a fresh embedded archive: import time per sample VU file and rows stored per
// second, and first-generation downloads built with the tests' VU fixture: a week of busy
// activity days with the 24 hours of detailed speed a unit keeps (gen1_week), and the same with
// a whole week of speed (gen1_week_speed7d). The synthetic ones are measured again with forced
// writes off, which shows the share of the synchronous page writes at commit. One figure per line.

#include "BenchSupport.h"
#include "archive/ArchiveCreator.h"
#include "tacho/TTachoFile.h"
#include "archive/Tdm.h"

#include "../tests/tacho/vu/VuFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

const char *const kTables[] = {
    "VEHICLES", "VEHICLE_OVERVIEW", "VEHICLE_CARD_ACTIVITIES", "VEHICLE_ACT", "VEHICLE_CARD_IW_DATA",
    "VEHICLE_PLACES", "VEHICLE_GNSS", "VEHICLE_SPCOND", "VEHICLE_EVENTS", "VEHICLE_FAULTS", "VEHICLE_OVER_SPEED",
    "VEHICLE_SPEED", "VEHICLE_COMPANY_LOCKS", "VEHICLE_CONTROL_ACTIVITY", "VEHICLE_TIME_ADJUST",
    "VEHICLE_IDENTIFICATION", "VEHICLE_CALIBRATION", "DOWNLOAD_INFO"};

std::unique_ptr<TTachoFile> decode(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray data = file.readAll();
    const Bytes bytes(reinterpret_cast<const uint8_t *>(data.constData()), size_t(data.size()));
    auto f = std::make_unique<TTachoFile>();
    f->detect(bytes);
    if (f->srcType != SRC_TYPE_VU || !f->VehiclesParse(bytes))
        return nullptr;
    f->vehicleCardFileRec.fullFileName = path;
    f->vehicleCardFileRec.fileName = QFileInfo(path).fileName();
    f->vehicleCardFileRec.fileHash = TTachoFile::SHA1Calculate(path);
    return f;
}

int storedRows()
{
    int n = 0;
    for (const char *t : kTables) {
        auto q = dm->creaQuery(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t)));
        q->execute();
        n += q->next() ? int(q->asInt64(0)) : 0;
    }
    return n;
}

void wipe()
{
    for (const char *t : kTables)
        dm->creaQuery(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)))->execute();
    dm->Transaction1().commitRetaining();
    // Deleted versions are collected now, not during the next timed import.
    storedRows();
    QDir(ActiveUser.BackupDir).removeRecursively();
}

// Seven days from day firstDay of two slots changing activity every 12 minutes, and
// speedBlocks minutes of detailed speed from the first day on.
Buf busyWeek(int speedBlocks, int firstDay = 0)
{
    Buf all = overview1(1, 1, kDay + uint32_t(firstDay + 7) * 86400);
    for (int d = firstDay; d < firstDay + 7; ++d) {
        std::vector<uint16_t> changes;
        for (uint16_t slot : {uint16_t(0), uint16_t(0x8000)})
            for (uint16_t m = 0; m < 1440; m += 12)
                changes.push_back(uint16_t(slot | ((m / 12 % 4) << 11) | m));
        const Buf a = activities1(kDay + 86400u * d + 43200, 100000 + 500 * d, changes, 4, 4, 2);
        all.insert(all.end(), a.begin(), a.end());
    }
    VuBuf speed;
    speed.bytes(tag(0x04)).u16(uint32_t(speedBlocks));
    for (int i = 0; i < speedBlocks; ++i)
        speed.bytes(speedBlock(kDay + uint32_t(firstDay) * 86400 + 60 * i, uint8_t(40 + i % 50)));
    return cat({all, eventsFaults1(3, 6, 2, 1), speed.signature1().b, technical1(2)});
}

// Imports the file Runs times into an emptied archive; prints its figures.
void measure(const QString &label, const QString &path)
{
    constexpr int Runs = 5;
    std::vector<double> ms;
    int rows = 0;
    for (int run = 0; run < Runs; ++run) {
        wipe();
        auto f = decode(path);
        bool ok = false;
        if (f)
            ms.push_back(timedMs([&] { ok = f->UpdateVehicleDB(TDateTime(), TACHO_SUCCESSFULL); }));
        if (!ok) {
            std::printf("vu import %s failed\n", qPrintable(label));
            return;
        }
        rows = storedRows();
    }
    const double m = median(ms);
    std::printf("vu import %s median_ms %.1f\n", qPrintable(label), m);
    std::printf("vu import %s rows %d\n", qPrintable(label), rows);
    std::printf("vu import %s rows_per_s %.0f\n", qPrintable(label), rows / (m / 1000.0));
}

// The next week's download (one day overlapping) into an archive that holds the week before:
// what a weekly download costs.
void measureNextWeek(const QString &label, const QString &previousPath, const QString &path)
{
    constexpr int Runs = 5;
    std::vector<double> ms, cpuMs;
    for (int run = 0; run < Runs; ++run) {
        wipe();
        auto previous = decode(previousPath);
        auto f = decode(path);
        if (!previous || !f || !previous->UpdateVehicleDB(TDateTime(), TACHO_SUCCESSFULL)) {
            std::printf("vu import %s failed\n", qPrintable(label));
            return;
        }
        bool ok = false;
        const std::clock_t c0 = std::clock();
        ms.push_back(timedMs([&] { ok = f->UpdateVehicleDB(TDateTime(), TACHO_SUCCESSFULL); }));
        cpuMs.push_back(1000.0 * double(std::clock() - c0) / CLOCKS_PER_SEC);
        if (!ok) {
            std::printf("vu import %s failed\n", qPrintable(label));
            return;
        }
    }
    std::printf("vu import %s median_ms %.1f\n", qPrintable(label), median(ms));
    std::printf("vu import %s median_cpu_ms %.1f\n", qPrintable(label), median(cpuMs));
}

bool writeFile(const QString &path, const Buf &bytes)
{
    QFile out(path);
    return out.open(QIODevice::WriteOnly) &&
           out.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size())) == qint64(bytes.size());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString archive = dir.path() + QStringLiteral("/dati/TACHO.FDB");
    Tdm tdm;
    try {
        ArchiveCreator::create(archive);
        tdm.openArchive(archive);
    } catch (const DbError &e) {
        std::printf("vu import failed to create the archive: %s\n", qPrintable(e.message()));
        return 1;
    }
    tdm.LoadSettings();
    ActiveUser.uid = 1;
    ActiveUser.VU_NoFirma = false;
    ActiveUser.BackupDisabled = false;
    ActiveUser.BackupDir = dir.path() + QStringLiteral("/BACKUP");

    const QString samples = QStringLiteral(CRONARCA_SAMPLES_DIR "/vu");
    if (QDir(samples).exists()) {
        for (const QString &name : QDir(samples).entryList({QStringLiteral("*.DDD")}, QDir::Files, QDir::Name))
            measure(QFileInfo(name).completeBaseName(), samples + u'/' + name);
    } else {
        std::printf("vu import samples skipped (no samples)\n");
    }

    struct Synthetic { const char *label; int speedBlocks; QString path; };
    Synthetic synthetic[] = {{"gen1_week", 1440, QString()}, {"gen1_week_speed7d", 7 * 1440, QString()}};
    for (Synthetic &s : synthetic) {
        s.path = dir.path() + u'/' + QLatin1String(s.label) + QStringLiteral(".DDD");
        QFile out(s.path);
        const Buf bytes = busyWeek(s.speedBlocks);
        if (!out.open(QIODevice::WriteOnly) ||
            out.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size())) != qint64(bytes.size())) {
            std::printf("vu import %s failed to write its file\n", s.label);
            return 1;
        }
        out.close();
        measure(QLatin1String(s.label), s.path);
    }
    const QString nextWeek = dir.path() + QStringLiteral("/gen1_next_week.DDD");
    if (!writeFile(nextWeek, busyWeek(1440, 6))) {
        std::printf("vu import gen1_next_week failed to write its file\n");
        return 1;
    }
    measureNextWeek(QStringLiteral("gen1_next_week"), synthetic[0].path, nextWeek);
    try {
        tdm.Database1().setForcedWrites(false);
    } catch (const DbError &e) {
        std::printf("vu import forced writes could not be switched off: %s\n", qPrintable(e.message()));
        return 1;
    }
    for (const Synthetic &s : synthetic)
        measure(QLatin1String(s.label) + QStringLiteral("_fw_off"), s.path);
    wipe();
    return 0;
}
