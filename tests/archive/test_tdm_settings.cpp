// Settings: the values each one accepts, and several seats changing them on one archive. Every
// seat writes only what it changed, when it changes it; nothing is written back on closing.

#include "ArchiveFixture.h"
#include "archive/Tdm.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace {

// ---- accepted and refused values ----

struct ValueCase {
    const char *name;
    QString key;
    QString value;   // "@" stands for a private temporary folder
    QString refused; // the reason as the command line and the dialog show it; empty: accepted
    QString printed; // settingText afterwards, when accepted ("@" as above)
};

class SettingValues : public ::testing::Test {
protected:
    void SetUp() override { saved = ActiveUser; }
    void TearDown() override { ActiveUser = saved; }
    TUser saved;
};

TEST_F(SettingValues, eachSettingAcceptsOrRefusesWithItsReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.path() + QStringLiteral("/file.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc"), dir.path() + QStringLiteral("/to-proc")));
    ASSERT_TRUE(QDir().mkdir(dir.path() + QStringLiteral("/locked")));
    QFile::setPermissions(dir.path() + QStringLiteral("/locked"), QFile::ReadOwner | QFile::ExeOwner);

    const QString control = QStringLiteral("caratteri di controllo (a capo, tabulazione) non ammessi");
    const QString absolute = QStringLiteral("serve un percorso assoluto, che inizi con /");
    const QString system = QStringLiteral("cartella di sistema o di dispositivi non ammessa");
    const QString cannotCreate = QStringLiteral("la cartella non esiste e non si può creare");
    const QString night = QStringLiteral("un numero intero da 0 a 24");
    const QString date = QStringLiteral("una data gg/mm/aaaa, con l'ora hh:mm se serve");
    const QString euros(1024, QChar(0x20AC));                       // 1024 characters, 3072 bytes
    QString faces;
    for (int i = 0; i < 1024; ++i)
        faces += QString::fromUcs4(U"\U0001F600", 1); // 1024 characters, 2048 UTF-16 units
    const std::vector<ValueCase> cases = {
        {"company name", "RAGSOC", "Trasporti Rossi S.r.l.", "", "Trasporti Rossi S.r.l."},
        {"company name with a forged line", "RAGSOC", "Rossi\nRAGSOC=Falsa", control, ""},
        {"address with a tab", "INDIRIZZO", "Via Roma\t1", control, ""},
        {"town with a carriage return", "CITTA", "Roma\r", control, ""},
        {"footer with a line separator", "REPORTFOOTER", QStringLiteral("a") + QChar(0x2028) + "b", control, ""},
        {"footer with an escape", "REPORTFOOTER", QStringLiteral("\x1b[2J"), control, ""},
        {"file pattern with DEL", "NF_SCHEDA", QStringLiteral("C_d\x7f.DDD"), control, ""},
        {"1024 euro signs", "REPORTFOOTER", euros, "", euros},
        {"1024 emoji", "REPORTFOOTER", faces, "", faces},
        {"1025 characters", "REPORTFOOTER", QString(1025, u'a'), "al massimo 1024 caratteri", ""},
        {"map address with a newline", "MAPURL", "https://m.example/{LAT}\n{LON}", control, ""},
        {"map address without a position", "MAPURL", "https://m.example/", "un indirizzo web (http:// o https://) con {LAT} e {LON}", ""},
        {"backup folder empty", "BACKUPDIR", "", "indicare una cartella", ""},
        {"backup folder blank", "BACKUPDIR", "   ", "indicare una cartella", ""},
        {"backup folder relative", "BACKUPDIR", "copie", absolute, ""},
        {"backup folder relative with dot", "BACKUPDIR", "./copie", absolute, ""},
        {"backup folder with a newline", "BACKUPDIR", "@/a\nb", control, ""},
        {"backup folder a device", "BACKUPDIR", "/dev/null", system, ""},
        {"backup folder /proc", "BACKUPDIR", "/proc", system, ""},
        {"backup folder under /sys", "BACKUPDIR", "/sys/kernel/copie", system, ""},
        {"backup folder the root", "BACKUPDIR", "/", system, ""},
        {"backup folder /etc through ..", "BACKUPDIR", "@/../../etc/copie", system, ""},
        {"backup folder through a link to /proc", "BACKUPDIR", "@/to-proc/copie", system, ""},
        {"backup folder a file", "BACKUPDIR", "@/file.txt", "non è una cartella", ""},
        {"backup folder under a file", "BACKUPDIR", "@/file.txt/copie", cannotCreate, ""},
        {"backup folder existing", "BACKUPDIR", "@", "", "@"},
        {"backup folder to be made", "BACKUPDIR", "@/copie/2024", "", "@/copie/2024"},
        {"backup folder kept clean", "BACKUPDIR", "@/a/../copie/", "", "@/copie"},
        {"night start not a number", "NOTTE_INIZ", "abc", night, ""},
        {"night start empty", "NOTTE_INIZ", "", night, ""},
        {"night end 25", "NOTTE_FINE", "25", night, ""},
        {"night end -1", "NOTTE_FINE", "-1", night, ""},
        {"night start 24", "NOTTE_INIZ", "24", "", "24"},
        {"night end 0", "NOTTE_FINE", "0", "", "0"},
        {"time zone -13", "FUSOORARIO", "-13", "un numero intero da -12 a 12", ""},
        {"time zone -12", "FUSOORARIO", "-12", "", "-12"},
        {"country preset 2", "PAESE1", "2", "un numero intero da -1 a 1", ""},
        {"flag lower case", "VU_NOFIRMA", "s", "S oppure N", ""},
        {"flag S", "VU_NOFIRMA", "S", "", "S"},
        {"last update as printed", "LASTUPDATE", "29/02/2024 10:15", "", "29/02/2024 10:15"},
        {"last update date only", "LASTUPDATE", "29/02/2024", "", "29/02/2024 00:00"},
        {"last update none", "LASTUPDATE", "", "", ""},
        {"last update no such day", "LASTUPDATE", "30/02/2024", date, ""},
        {"last update hour 24", "LASTUPDATE", "29/02/2024 24:00", date, ""},
        {"last update words", "LASTUPDATEFAILED", "ieri", date, ""},
    };
    const bool root = ::geteuid() == 0; // root may write in a folder without write permission
    std::vector<ValueCase> all = cases;
    if (!root)
        all.push_back({"backup folder under a read-only folder", "BACKUPDIR", "@/locked/copie", cannotCreate, ""});
    for (const ValueCase &c : all) {
        SCOPED_TRACE(c.name);
        const QString value = QString(c.value).replace(u'@', dir.path());
        ActiveUser = saved;
        const QString before = Tdm::settingText(c.key).value_or(QStringLiteral("?"));
        EXPECT_EQ(Tdm::settingProblem(c.key, value).toStdString(), c.refused.toStdString());
        const QString why = Tdm::setSettingText(c.key, value);
        if (c.refused.isEmpty()) {
            EXPECT_TRUE(why.isEmpty()) << why.toStdString();
            EXPECT_EQ(Tdm::settingText(c.key)->toStdString(), QString(c.printed).replace(u'@', dir.path()).toStdString());
            // What is printed is taken back as it stands.
            EXPECT_TRUE(Tdm::setSettingText(c.key, *Tdm::settingText(c.key)).isEmpty());
        } else {
            EXPECT_EQ(why.toStdString(), (c.key + QStringLiteral(": ") + c.refused).toStdString());
            EXPECT_EQ(Tdm::settingText(c.key), before); // nothing changed
        }
    }
    QFile::setPermissions(dir.path() + QStringLiteral("/locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(QDir(dir.path() + QStringLiteral("/copie")).exists()); // checking makes no folder
}

// ---- seats sharing an archive ----

// Each seat is a data module of its own on the one archive, with its own copy of the settings
// (the program has one ActiveUser per seat; here they share a process).
class SettingsSeats : public ArchiveSuite<SettingsSeats> {
protected:
    void SetUp() override
    {
        SKIP_OR_FAIL_WITHOUT_SERVER(GetParam());
        archive = suiteArchive(GetParam(), [](TestArchive &) {});
        saved = ActiveUser;
        Tdm cleaner;
        cleaner.openArchive(archive->name);
        cleaner.creaQuery(QStringLiteral("DELETE FROM IMPOSTAZIONI"))->execute();
        cleaner.Transaction1().commitRetaining();
    }

    void TearDown() override
    {
        ActiveUser = saved;
        dm = nullptr;
    }

    // A seat started now: the archive opened and its settings loaded into its own record.
    std::unique_ptr<Tdm> startSeat(TUser &settings)
    {
        auto seat = std::make_unique<Tdm>();
        seat->openArchive(archive->name);
        EXPECT_TRUE(seat->LoadSettings());
        settings = ActiveUser;
        return seat;
    }

    // The settings as a seat starting now reads them.
    TUser stored()
    {
        TUser s;
        auto reader = startSeat(s);
        return s;
    }

    std::shared_ptr<TestArchive> archive;
    TUser saved;
};

TEST_P(SettingsSeats, aSeatStartedBeforeAnotherSeatsChangeDoesNotUndoItWhenItCloses)
{
    TUser first, second;
    auto seat1 = startSeat(first); // time zone 0, company name the default
    auto seat2 = startSeat(second);
    second.FusoOrario = 2;
    ASSERT_TRUE(seat2->SaveSettings({QStringLiteral("FUSOORARIO")}, second));
    seat2.reset();

    // The first seat changes another setting, then closes as the program does.
    const TUser loaded = first;
    first.RagSoc = QStringLiteral("Trasporti Bianchi");
    ASSERT_EQ(Tdm::changedSettings(loaded, first), QStringList{QStringLiteral("RAGSOC")});
    ASSERT_TRUE(seat1->SaveSettings(Tdm::changedSettings(loaded, first), first));
    ActiveUser = first; // what the first seat holds in memory when it closes
    seat1->DataModuleDestroy();
    seat1.reset();

    const TUser now = stored();
    EXPECT_EQ(now.FusoOrario, 2);
    EXPECT_EQ(now.RagSoc, QStringLiteral("Trasporti Bianchi"));
}

TEST_P(SettingsSeats, twoSeatsChangingDifferentSettingsAtOnceKeepBoth)
{
    TUser first, second;
    auto seat1 = startSeat(first);
    auto seat2 = startSeat(second);
    for (int round = 1; round <= 20; ++round) {
        SCOPED_TRACE(round);
        // Each seat changes one setting and still holds the other seat's old value of the other.
        const TUser base1 = first, base2 = second;
        first.FusoOrario = round % 12;
        second.RagSoc = QStringLiteral("Ditta %1").arg(round);
        bool ok1 = false, ok2 = false;
        std::thread t1([&] { ok1 = seat1->SaveSettings(Tdm::changedSettings(base1, first), first); });
        std::thread t2([&] { ok2 = seat2->SaveSettings(Tdm::changedSettings(base2, second), second); });
        t1.join();
        t2.join();
        ASSERT_TRUE(ok1 && ok2);
        const TUser now = stored();
        ASSERT_EQ(now.FusoOrario, round % 12);
        ASSERT_EQ(now.RagSoc, QStringLiteral("Ditta %1").arg(round));
    }
}

TEST_P(SettingsSeats, aSettingAnotherSeatIsWritingIsWrittenOnceThatSeatCommits)
{
    TUser first, second;
    auto seat1 = startSeat(first);
    auto seat2 = startSeat(second);
    // The first seat is in the middle of writing the time zone: its unit of work is not committed.
    ASSERT_TRUE(seat1->SaveSettings({QStringLiteral("FUSOORARIO")}, first)); // the row exists
    auto hold = seat1->creaQuery(QStringLiteral("UPDATE IMPOSTAZIONI SET VAL_I = 3 WHERE SIGLA = 'FUSOORARIO'"));
    hold->execute();
    second.FusoOrario = 5;
    bool ok = false;
    std::thread t([&] { ok = seat2->SaveSettings({QStringLiteral("FUSOORARIO")}, second); });
    QThread::msleep(150);
    seat1->Transaction1().commitRetaining();
    t.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(stored().FusoOrario, 5); // written after the other seat's, not lost
}

TEST_P(SettingsSeats, aSettingHeldByAnotherSeatTooLongFailsAndWritesNothing)
{
    TUser first, second;
    auto seat1 = startSeat(first);
    auto seat2 = startSeat(second);
    ASSERT_TRUE(seat1->SaveSettings({QStringLiteral("FUSOORARIO")}, first));
    seat1->creaQuery(QStringLiteral("UPDATE IMPOSTAZIONI SET VAL_I = 3 WHERE SIGLA = 'FUSOORARIO'"))->execute();
    second.FusoOrario = 5;
    second.RagSoc = QStringLiteral("Mai scritta");
    EXPECT_FALSE(seat2->SaveSettings({QStringLiteral("RAGSOC"), QStringLiteral("FUSOORARIO")}, second));
    seat1->Transaction1().rollbackRetaining();
    const TUser now = stored();
    EXPECT_EQ(now.FusoOrario, 0);
    EXPECT_EQ(now.RagSoc, TUser().RagSoc); // not half of the change
}

INSTANTIATE_TEST_SUITE_P(Modes, SettingsSeats, ::testing::Values(ArchiveMode::Embedded, ArchiveMode::Server), modeName);

} // namespace
