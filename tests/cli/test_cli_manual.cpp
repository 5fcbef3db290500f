// The manual page cronarca(1) against the tables behind --help: every command, global option
// and exit status is in both languages, every option of a command's synopsis is explained, and
// the pages are roff that man reads without a warning.

#include "cli/Cli.h"
#include "cli/CliManual.h"
#include "cli/ReportCommands.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cstring>

namespace {

// The options a synopsis names ("--from", "--24h", ...).
QStringList optionsOf(const char *synopsis)
{
    QStringList found;
    static const QRegularExpression option(QStringLiteral("--[a-z0-9][a-z0-9-]*"));
    for (auto it = option.globalMatch(QString::fromUtf8(synopsis)); it.hasNext();)
        found << it.next().captured();
    found.removeDuplicates();
    return found;
}

bool mentions(const QString &text, const QString &option)
{
    return text.contains(QRegularExpression(QRegularExpression::escape(option) + QStringLiteral("(?![a-z0-9-])")));
}

} // namespace

TEST(Manual, everyCommandOptionAndExitStatusIsDescribedInBothLanguages)
{
    size_t n = 0;
    const CliCommand *cmds = cliCommands(n);
    for (size_t i = 0; i < n; ++i) {
        const CliManualCommand *m = cliManualCommand(cmds[i].name);
        ASSERT_NE(m, nullptr) << "no entry in src/cli/CliManual.cpp for the command " << cmds[i].name;
        EXPECT_STRNE(m->italianSummary, "") << cmds[i].name;
        for (ManualLanguage l : {ManualLanguage::Italian, ManualLanguage::English}) {
            const QString text = m->text.in(l);
            EXPECT_FALSE(text.isEmpty()) << cmds[i].name;
            for (const QString &option : optionsOf(cmds[i].synopsis))
                EXPECT_TRUE(mentions(text, option))
                    << cmds[i].name << ": " << option.toStdString() << " is not explained in "
                    << (l == ManualLanguage::Italian ? "Italian" : "English");
        }
    }
    // Each report of `cronarca report`, its options explained by its own text or the command's.
    const CliManualCommand *report = cliManualCommand("report");
    ASSERT_NE(report, nullptr);
    size_t r = 0;
    const ReportCommand *reports = reportCommands(r);
    for (size_t i = 0; i < r; ++i) {
        const CliManualReport *m = cliManualReport(reports[i].name);
        ASSERT_NE(m, nullptr) << "no entry in src/cli/CliManual.cpp for the report " << reports[i].name;
        for (ManualLanguage l : {ManualLanguage::Italian, ManualLanguage::English})
            for (const QString &option : optionsOf(reports[i].synopsis))
                EXPECT_TRUE(mentions(m->text.in(l) + u' ' + report->text.in(l), option))
                    << "report " << reports[i].name << ": " << option.toStdString() << " is not explained";
    }
    // No entry for a command that is gone.
    size_t m = 0;
    const CliManualCommand *entries = cliManualCommands(m);
    for (size_t i = 0; i < m; ++i) {
        bool known = false;
        for (size_t k = 0; k < n; ++k)
            known = known || std::strcmp(entries[i].name, cmds[k].name) == 0;
        EXPECT_TRUE(known) << entries[i].name;
    }

    const CliOption *options = cliGlobalOptions(n);
    for (size_t i = 0; i < n; ++i) {
        const CliManualOption *o = cliManualOption(options[i].name);
        ASSERT_NE(o, nullptr) << options[i].name;
        EXPECT_STRNE(o->italianSummary, "") << options[i].name;
    }
    const CliExitStatus *exits = cliExitStatuses(n);
    for (size_t i = 0; i < n; ++i)
        EXPECT_NE(cliManualExitStatus(exits[i].code), nullptr) << exits[i].code;
}

TEST(Manual, pagesNameEveryCommandAndAreCleanRoff)
{
    const QString man = QStandardPaths::findExecutable(QStringLiteral("man"));
    if (man.isEmpty())
        GTEST_SKIP() << "man is not installed";
    size_t n = 0;
    const CliCommand *cmds = cliCommands(n);
    for (ManualLanguage l : {ManualLanguage::Italian, ManualLanguage::English}) {
        const QString page = manualPage(l, QStringLiteral("9.99"));
        // As lintian reads a page: every warning of the formatter shown.
        QProcess p;
        p.start(man, {QStringLiteral("--warnings"), QStringLiteral("-E"), QStringLiteral("UTF-8"), QStringLiteral("-l"),
                      QStringLiteral("-Tutf8"), QStringLiteral("-")});
        ASSERT_TRUE(p.waitForStarted());
        p.write(page.toUtf8());
        p.closeWriteChannel();
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()), QString());
        // The text as shown: without the overstrikes of bold and underline, and without dashes
        // (hyphens and minus signs come out as different characters).
        const QString shown = QString::fromUtf8(p.readAllStandardOutput())
                                  .remove(QRegularExpression(QStringLiteral(".\\x{8}")))
                                  .remove(QRegularExpression(QStringLiteral("[\\x{2010}\\x{2212}-]")));
        EXPECT_TRUE(shown.contains(QStringLiteral("cronarca 9.99")));
        for (size_t i = 0; i < n; ++i) {
            const QString synopsis = QString::fromUtf8(cmds[i].synopsis).remove(u'-').simplified();
            EXPECT_TRUE(shown.simplified().contains(synopsis)) << cmds[i].name;
        }
        size_t r = 0;
        const ReportCommand *reports = reportCommands(r);
        for (size_t i = 0; i < r; ++i) {
            const QString synopsis = QString::fromUtf8(reports[i].synopsis).remove(u'-').simplified();
            EXPECT_TRUE(shown.simplified().contains(QStringLiteral("report ") + synopsis)) << reports[i].name;
        }
        EXPECT_TRUE(shown.contains(l == ManualLanguage::Italian ? QStringLiteral("STATO DI USCITA") : QStringLiteral("EXIT STATUS")));
    }
}
