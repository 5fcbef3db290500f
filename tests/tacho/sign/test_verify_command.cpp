// `cronarca verify FILE`: one line per certificate and signed block, the overall answer,
// exit status 0 passed, 1 failed, 2 not decodable.

#include "DownloadBuilder.h"
#include "SignTestSupport.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// One finished run of the program. Standard error is kept apart from standard output so that a
// test can demand that one is empty while the other is not.
struct VerifyRun {
    int code;
    QStringList lines;
    QString err;
};

// GoogleTest builds a new fixture object for each test, so SetUp writes the root keys again before
// every one of them, also after a test that deletes a key.
class VerifyCommand : public ::testing::Test {
protected:
    KeyFolder folder;
    QTemporaryDir files;
    void SetUp() override { writeSharedRoots(folder); }

    // Writes the download, runs the program on it with the fixture's key folder as work directory,
    // and collects what it printed. Each call uses the same path, so a test calls it once per
    // download and keeps the returned copy.
    VerifyRun verify(const ByteVec &download)
    {
        const QString path = files.path() + QStringLiteral("/download.DDD");
        writeBytes(path, download);
        QProcess p;
        p.start(binDir() + QStringLiteral("/cronarca"), {QStringLiteral("--workdir"), folder.path(),
                                                          QStringLiteral("verify"), path});
        // EXPECT, because a fatal ASSERT does not compile in a function that returns a value.
        EXPECT_TRUE(p.waitForFinished(60000));
        // Skipping empty parts drops the piece after the final newline: the last entry is then the
        // last printed line, and no output gives an empty list.
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts),
                QString::fromUtf8(p.readAllStandardError())};
    }
};

// Reads exactly 8 bytes of the reference and gives 16 upper-case digits.
QString hex(const KeyRef &r) { return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(r.data()), 8).toHex().toUpper()); }

TEST_F(VerifyCommand, listsTheChainAndEveryBlockOfAPassingCard)
{
    const Gen1Chain &c1 = sharedGen1Chain();
    const Gen2Chain &c2 = sharedGen2Chain();
    const VerifyRun r = verify(makeCardDownload(c1, {.gen2Application = true, .gen2 = &c2}));
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // The lists are compared whole, so order counts too: generation 1 before generation 2, and in
    // each the root, the two certificates, then the blocks.
    const QStringList expected = {
        QStringLiteral("root\t1\troot\t%1\tverified").arg(hex(c1.rootRef)),
        QStringLiteral("certificate\t1\tmember-state\t%1\tverified").arg(hex(c1.msRef)),
        QStringLiteral("certificate\t1\tcard\t%1\tverified").arg(hex(c1.deviceRef)),
        QStringLiteral("block\t1\tEF_Application_Identification\tverified"),
        QStringLiteral("block\t1\tEF_Identification\tverified"),
        QStringLiteral("block\t1\tEF_Events_Data\tverified"),
        QStringLiteral("block\t1\tEF_Faults_Data\tverified"),
        QStringLiteral("block\t1\tEF_Driver_Activity_Data\tverified"),
        QStringLiteral("block\t1\tEF_Vehicles_Used\tverified"),
        QStringLiteral("block\t1\tEF_Places\tverified"),
        QStringLiteral("root\t2\troot\t%1\tverified").arg(hex(c2.rootRef)),
        QStringLiteral("certificate\t2\tmember-state\t%1\tverified").arg(hex(c2.msRef)),
        QStringLiteral("certificate\t2\tcard\t%1\tverified").arg(hex(c2.deviceRef)),
        QStringLiteral("block\t2\tEF_Application_Identification\tverified"),
        QStringLiteral("block\t2\tEF_Identification\tverified"),
        QStringLiteral("block\t2\tEF_Events_Data\tverified"),
        QStringLiteral("block\t2\tEF_Faults_Data\tverified"),
        QStringLiteral("block\t2\tEF_Driver_Activity_Data\tverified"),
        QStringLiteral("block\t2\tEF_Vehicles_Used\tverified"),
        QStringLiteral("block\t2\tEF_Places\tverified"),
        QStringLiteral("result\tpassed"),
    };
    EXPECT_EQ(r.lines, expected);
}

TEST_F(VerifyCommand, namesWhatFailedAndWhy)
{
    ByteVec card = makeCardDownload(sharedGen1Chain());
    // Flips the lowest bit of the sixth data byte. The length stays the same, so the card still
    // decodes and the expected status is 1, not 2.
    card.at(cardBlockData(card, 0x0520, 0x00) + 5) ^= 0x01;
    VerifyRun r = verify(card);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.lines.contains(QStringLiteral("block\t1\tEF_Identification\tfailed\tsignature does not verify")));
    EXPECT_EQ(r.lines.last(), QStringLiteral("result\tfailed"));

    // From here on no first-generation root key is there, so the next run must fail at the root
    // and name the file.
    QFile::remove(folder.rootKeyPath());
    r = verify(makeCardDownload(sharedGen1Chain(), {.signatures = false}));
    EXPECT_EQ(r.code, 1);
    // With no key there is no reference to print, hence the dash. value(0) gives an empty string
    // when there are no lines.
    EXPECT_EQ(r.lines.value(0), QStringLiteral("root\t1\troot\t-\tfailed\troot key file EC_PK.bin not found"));
    // Without signature blocks every EF a driver card must carry signed fails; optional ones would be "unsigned".
    EXPECT_TRUE(r.lines.contains(QStringLiteral("block\t1\tEF_Identification\tfailed\tmissing signature")));
    EXPECT_TRUE(r.lines.contains(QStringLiteral("block\t1\tEF_Application_Identification\tunsigned\tno signature block")));
}

TEST_F(VerifyCommand, vehicleUnitTransfersAreListedByName)
{
    const VerifyRun r = verify(makeGen2VuDownload(sharedGen2Chain()).bytes);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // contains() checks neither order nor further lines. The activities block carries its day in
    // the name, so several days can be told apart.
    for (const char *block : {"vu-overview", "vu-activities-2018-06-14", "vu-events-faults", "vu-detailed-speed",
                              "vu-technical-data"})
        EXPECT_TRUE(r.lines.contains(QStringLiteral("block\t2\t%1\tverified").arg(QLatin1String(block)))) << block;
}

TEST_F(VerifyCommand, undecodableFilesExitWithTwo)
{
    ByteVec truncated = makeCardDownload(sharedGen1Chain());
    truncated.resize(truncated.size() - 3);
    // Two ways to be undecodable: plain text from the first byte on, and a card whose last three
    // bytes are cut off.
    for (const ByteVec &bad : {ByteVec{'n', 'o', 't', ' ', 'a', ' ', 'd', 'o', 'w', 'n', 'l', 'o', 'a', 'd'}, truncated}) {
        const VerifyRun r = verify(bad);
        EXPECT_EQ(r.code, 2);
        // Nothing may be printed to standard output, not even the blocks ahead of the cut; the
        // reason goes to standard error.
        EXPECT_TRUE(r.lines.isEmpty());
        EXPECT_FALSE(r.err.isEmpty());
    }
}
} // namespace
