#pragma once
// A fresh embedded archive per test suite, opened by the data module (dm), with the backup
// folder in a temporary directory. Derive the suite's fixture from StorageTest.

#include "archive/ArchiveCreator.h"
#include "core/Constants.h"
#include "tacho/TTachoFile.h"
#include "tacho/card/CardEFs.h"
#include "archive/Tdm.h"
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class TestArchive {
public:
    TestArchive()
    {
        path = dir.path() + QStringLiteral("/dati/TACHO.FDB");
        backupDir = dir.path() + QStringLiteral("/BACKUP");
        ArchiveCreator::create(path);
        tdm = std::make_unique<Tdm>();
        tdm->openArchive(path);
        // Durability is not under test: synchronous page writes would only slow the suites down.
        tdm->Database1().setForcedWrites(false);
        tdm->LoadSettings();
        resetSettings();
    }
    ~TestArchive()
    {
        if (tdm)
            tdm->DataModuleDestroy();
    }

    // The settings a test starts from: signature checks on, copies kept in backupDir, user 1.
    void resetSettings()
    {
        ActiveUser.uid = 1;
        ActiveUser.VU_NoFirma = false;
        ActiveUser.BackupDisabled = false;
        ActiveUser.BackupDir = backupDir;
    }

    // Rows of a table (a program constant), optionally filtered by a constant condition.
    int count(const QString &table, const QString &where = QString())
    {
        auto q = tdm->creaQuery(QStringLiteral("SELECT COUNT(*) AS N FROM %1%2")
                                    .arg(table, where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where));
        q->execute();
        return q->next() ? int(q->asInt64(0)) : -1;
    }

    // Empties every table a card or VU import writes, and the backup folder.
    void wipe()
    {
        static const char *const tables[] = {
            "DRIVERS", "DRIVERS_CARD", "DRIVER_ACT", "DRIVER_EVENTS", "DRIVER_FAULTS", "DRIVER_PLACES",
            "DRIVER_SPCOND", "DRIVER_USEDVEHICLES", "DOWNLOAD_INFO", "VEHICLES", "VEHICLE_OVERVIEW",
            "VEHICLE_CARD_ACTIVITIES", "VEHICLE_ACT", "VEHICLE_CARD_IW_DATA", "VEHICLE_PLACES", "VEHICLE_GNSS",
            "VEHICLE_SPCOND", "VEHICLE_EVENTS", "VEHICLE_FAULTS", "VEHICLE_OVER_SPEED", "VEHICLE_SPEED",
            "VEHICLE_COMPANY_LOCKS", "VEHICLE_CONTROL_ACTIVITY", "VEHICLE_TIME_ADJUST", "VEHICLE_IDENTIFICATION",
            "VEHICLE_CALIBRATION"};
        tdm->Transaction1().commitRetaining();
        for (const char *t : tables)
            tdm->creaQuery(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)))->execute();
        tdm->Transaction1().commitRetaining();
        QDir(backupDir).removeRecursively();
        resetSettings();
    }

    // Files under the backup folder.
    QStringList backupFiles() const
    {
        QStringList out;
        QDirIterator it(backupDir, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << it.next();
        return out;
    }

    QTemporaryDir dir;
    QString path, backupDir;
    std::unique_ptr<Tdm> tdm;
};

class StorageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { archive = std::make_unique<TestArchive>(); }
    static void TearDownTestSuite() { archive.reset(); }
    void SetUp() override { archive->wipe(); }

    static TestArchive &db() { return *archive; }

    inline static std::unique_ptr<TestArchive> archive;
};

// A download file decoded by TTachoFile, with the names and hash the pipeline would give it.
inline std::unique_ptr<TTachoFile> decodeDownload(const QString &path)
{
    auto f = std::make_unique<TTachoFile>();
    const QByteArray raw = readWholeFile(path);
    const std::vector<uint8_t> bytes = toVector(raw);
    f->detect(Bytes(bytes));
    bool ok = false;
    if (f->srcType == SRC_TYPE_CARD)
        ok = f->DriversParse(Bytes(bytes));
    else if (f->srcType == SRC_TYPE_VU)
        ok = f->VehiclesParse(Bytes(bytes));
    if (!ok)
        return nullptr;
    const QString hash = TTachoFile::SHA1Calculate(path);
    const QString name = QFileInfo(path).fileName();
    for (auto *rec : {&f->driverCardFileRec.fullFileName, &f->vehicleCardFileRec.fullFileName})
        *rec = QFileInfo(path).absoluteFilePath();
    f->driverCardFileRec.fileName = f->vehicleCardFileRec.fileName = name;
    f->driverCardFileRec.fileHash = f->vehicleCardFileRec.fileHash = hash;
    return f;
}

// An anonymised sample card of ../shared/samples.
inline QString anonCard(int n) { return samplesDir() + QStringLiteral("/cards/anon_card_%1.DDD").arg(n, 3, 10, QChar(u'0')); }

// Keeps the first (or last) 60 % of the days of both activity files: two overlapping
// downloads of one card.
inline void keepDays(TTachoFile &f, bool first)
{
    for (TEF_Driver_Activity_Data *ef : {f.EF_Driver_Activity_Data.get(),
                                         static_cast<TEF_Driver_Activity_Data *>(f.EF_Driver_Activity_Data2.get())}) {
        if (!ef)
            continue;
        auto &days = ef->activityDailyRecords;
        const size_t n = days.size(), cut = n * 6 / 10;
        if (first)
            days.erase(days.begin() + std::ptrdiff_t(cut), days.end());
        else
            days.erase(days.begin(), days.begin() + std::ptrdiff_t(n - cut));
    }
}
