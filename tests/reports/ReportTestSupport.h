#pragma once
// Shared by the report tests: a GUI application for fonts and painting, the outputs read back
// (PDF text and page count through poppler-utils, spreadsheet cells from the .xlsx package).

#include "archive/TUser.h"

#include <QGuiApplication>
#ifdef REPORT_TESTS_WITH_WIDGETS
#include <QApplication>
#endif
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <memory>

class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "test_reports";
        static char *argv[] = {name, nullptr};
#ifdef REPORT_TESTS_WITH_WIDGETS
        m_app = std::make_unique<QApplication>(argc, argv); // tests that also open windows
#else
        m_app = std::make_unique<QGuiApplication>(argc, argv);
#endif
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QGuiApplication> m_app;
};

// Installed once for each test program that includes this header.
inline ::testing::Environment *const guiEnvironment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

// Output of a poppler tool; empty when it failed.
inline QString runTool(const QString &tool, const QStringList &args)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct ProgramRun {
    int code;
    QString out, err;
};

// The program itself (beside the tests) with these arguments, on the offscreen platform; more
// is "NAME=value" settings of its environment.
inline ProgramRun runProgram(const QStringList &args, const QStringList &more = {})
{
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const QString &setting : more)
        env.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(CRONARCA_BIN_DIR) + QStringLiteral("/cronarca"), args);
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return {-1, {}, QStringLiteral("the program did not end")};
    }
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// The PDF's text as laid out (a row of a table stays one line), as it is: reports print no
// ligatures, so "fi" and "ff" are found as letters, as a viewer's search finds them.
inline QString pdfLayoutText(const QString &path)
{
    return runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path,
                                                 QStringLiteral("-")});
}

// The text of each page of a PDF, as pdftotext reads it.
inline QStringList pdfPages(const QString &path)
{
    QString text = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    QStringList pages = text.split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// The company the archive-based report tests print in their headers and footers.
inline void setExampleCompany()
{
    ActiveUser.RagSoc = QStringLiteral("Autotrasporti Esempio Srl");
    ActiveUser.Indirizzo = QStringLiteral("Via dei Mille 12");
    ActiveUser.Citta = QStringLiteral("40121 Bologna (BO)");
    ActiveUser.ReportFooter = QStringLiteral("Documento generato da Cronarca");
}

// "Key: value" lines of pdfinfo.
inline QMap<QString, QString> pdfInfo(const QString &path)
{
    QMap<QString, QString> info;
    for (const QString &line : runTool(QStringLiteral("pdfinfo"), {path}).split(u'\n')) {
        const int colon = line.indexOf(u':');
        if (colon > 0)
            info.insert(line.left(colon), line.mid(colon + 1).trimmed());
    }
    return info;
}

// One member of a zip package (an .xlsx); empty when absent.
inline QByteArray zipMember(const QString &path, const QString &member)
{
    struct archive *a = archive_read_new();
    archive_read_support_format_zip(a);
    QByteArray out;
    if (archive_read_open_filename(a, path.toUtf8().constData(), 10240) == ARCHIVE_OK) {
        struct archive_entry *e;
        while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
            if (QString::fromUtf8(archive_entry_pathname(e)) != member) {
                archive_read_data_skip(a);
                continue;
            }
            char buf[65536];
            la_ssize_t n;
            while ((n = archive_read_data(a, buf, sizeof buf)) > 0)
                out.append(buf, n);
            break;
        }
    }
    archive_read_free(a);
    return out;
}
