// `cronarca report ... --out NAME` with a name whose bytes are not UTF-8: the file is written
// under exactly those bytes, and nothing else is left in its folder.

#include "ReportTestSupport.h"
#include "CheckFixture.h"
#include "TestSupport.h"

#include "core/FileAccess.h"

#include <QProcess>
#include <QTemporaryDir>

namespace {
// The program with these arguments and, last, an --out value made of raw bytes by the shell
// (Qt would turn such bytes into "?" on the way): printf's octal escapes in outFormat, with %s
// standing for folder.
ProgramRun runWithRawOut(const QStringList &args, const QString &folder, const char *outFormat)
{
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("OUTDIR"), folder);
    p.setProcessEnvironment(env);
    const QString script = QStringLiteral("exec \"$0\" \"$@\" --out \"$(printf '%1' \"$OUTDIR\")\"").arg(QLatin1String(outFormat));
    p.start(QStringLiteral("/bin/sh"), QStringList{QStringLiteral("-c"), script, QStringLiteral(CRONARCA_BIN_DIR) + QStringLiteral("/cronarca")} + args);
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return {-1, {}, QStringLiteral("the program did not end")};
    }
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}
} // namespace

TEST(ReportOutNames, aNameThatIsNotUtf8IsWrittenUnderExactlyItsBytes)
{
    CheckArchive a;
    a.write(at("2024-03-04 06:00"), QStringLiteral("W30 D276 R45 D200 V45 W60 R784 D120 W30"));
    ASSERT_TRUE(a.tdm->createAdminAccount(QStringLiteral("a-test-password")));
    a.tdm->DataModuleDestroy(); // the program opens the archive itself
    QTemporaryDir out;
    struct Case {
        const char *report;
        const char *format;  // for printf
        QByteArray name;     // the bytes expected in the folder
        QByteArray magic;    // how the file begins
    };
    const Case cases[] = {
        {"grafico", "%s/grafico-\\351.pdf", QByteArrayLiteral("grafico-\xE9.pdf"), QByteArrayLiteral("%PDF")},
        {"violazioni", "%s/violazioni-\\351\\377.xlsx", QByteArrayLiteral("violazioni-\xE9\xFF.xlsx"), QByteArrayLiteral("PK")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.report);
        const ProgramRun r = runWithRawOut({QStringLiteral("--archive"), a.path, QStringLiteral("report"), QLatin1String(c.report),
                                            QStringLiteral("--driver"), QStringLiteral("1"), QStringLiteral("--from"),
                                            QStringLiteral("04/03/2024")},
                                           out.path(), c.format);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QString written = fileNameFromBytes(QFile::encodeName(out.path()) + '/' + c.name);
        // Told escaped, as every name on the command line.
        EXPECT_TRUE(r.out.startsWith(storableFileName(written) + QStringLiteral(": "))) << r.out.toStdString();
        QFile f;
        QString why;
        ASSERT_TRUE(openRegularFile(f, written, why)) << why.toStdString();
        EXPECT_TRUE(f.read(c.magic.size()) == c.magic);
    }
    // Only the two reports: no temporary left beside them.
    QStringList files;
    listFilesRecursively(out.path(), QString(), files, nullptr);
    EXPECT_EQ(files.size(), 2) << storableFileName(files.join(u' ')).toStdString();
    // Qt's own clean-up would miss names it cannot carry.
    for (const QString &f : files)
        removeFile(f);
}
