// Reports of an installed program (executables in usr/lib/cronarca, the shipped files in
// usr/share/cronarca): an office's own template in the per-user report folder wins over the
// shipped one and may use its own pictures and the shipped ones; temporary report files go to
// the per-user cache, never under the prefix.

#include "ReportFixture.h"
#include "reports/ReportOutputs.h"

#include <QCoreApplication>

namespace {

QByteArray templateText(const QString &title)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<report name=\"Prova\"><page name=\"P\"><title height=\"30\">"
                          "<text x=\"0\" y=\"0\" width=\"100\" height=\"6\">%1</text>"
                          "<picture x=\"0\" y=\"8\" width=\"20\" height=\"10\" file=\"immagini/logo.png\"/>"
                          "<picture x=\"30\" y=\"8\" width=\"20\" height=\"10\" file=\"immagini/proprio.png\"/>"
                          "</title></page></report>\n")
        .arg(title)
        .toUtf8();
}

// Creates the parent folders first, since QFile::open does not. A failed ASSERT leaves only this
// helper, not the test that called it.
void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class InstalledReportsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The application name is the "Cronarca" folder that the tests expect below both the data
        // and the cache folder.
        QCoreApplication::setApplicationName(QStringLiteral("Cronarca"));
        savedData = qgetenv("XDG_DATA_HOME");
        savedCache = qgetenv("XDG_CACHE_HOME");
        // Both per-user folders move into the temporary directory, so the tests neither read nor
        // change the real user's files.
        qputenv("XDG_DATA_HOME", QFile::encodeName(path("data")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(path("cache")));
        QDir().mkpath(path("root/usr/lib/cronarca"));
        write(path("root/usr/share/cronarca/report/Prova.crr"), templateText(QStringLiteral("Modello fornito")));
        // Only the logo is shipped. The template also names proprio.png, which stays missing until
        // a test writes it.
        write(path("root/usr/share/cronarca/immagini/logo.png"), pngBytes(40, 20, Qt::darkBlue));
        setProgramFolder(path("root/usr/lib/cronarca"));
    }
    void TearDown() override
    {
        setProgramFolder(QString());
        qputenv("XDG_DATA_HOME", savedData);
        qputenv("XDG_CACHE_HOME", savedCache);
    }
    QString path(const QString &relative) const { return dir.path() + u'/' + relative; }

    // The title's text and whether each of its two pictures was found.
    struct Loaded {
        QString text;
        bool logo = false, own = false;
    };
    // Each call uses a new engine, so a second call sees files written since the first. A failed
    // load is reported and gives an empty result, without touching the template.
    Loaded load()
    {
        ReportEngine rep;
        Loaded l;
        // EXPECT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(rep.loadTemplate(QStringLiteral("Prova"))) << rep.lastError().toStdString();
        if (!rep.isLoaded())
            return l;
        const std::vector<ReportObject> &objects = rep.loadedTemplate()->pages.at(0).title->objects;
        for (const TextSegment &s : objects.at(0).text)
            l.text += s.literal;
        l.logo = !objects.at(1).image.isNull();
        l.own = !objects.at(2).image.isNull();
        return l;
    }

    QTemporaryDir dir;
    QByteArray savedData, savedCache;
};

TEST_F(InstalledReportsTest, theOfficesOwnTemplateWinsAndFindsBothPictureFolders)
{
    Loaded shipped = load();
    EXPECT_EQ(shipped.text, QStringLiteral("Modello fornito"));
    EXPECT_TRUE(shipped.logo);
    EXPECT_FALSE(shipped.own);

    // Same file name as the shipped template, so the title alone tells which of the two was
    // loaded.
    write(path("data/Cronarca/report/Prova.crr"), templateText(QStringLiteral("Modello dell'ufficio")));
    write(path("data/Cronarca/immagini/proprio.png"), pngBytes(40, 20, Qt::red));
    Loaded own = load();
    EXPECT_EQ(own.text, QStringLiteral("Modello dell'ufficio"));
    // The per-user folder holds no logo.png, so this one can only come from the shipped pictures.
    EXPECT_TRUE(own.logo) << "the shipped picture, for the office's template too";
    EXPECT_TRUE(own.own);
}

TEST_F(InstalledReportsTest, temporaryReportsGoToThePerUserCache)
{
    QString why;
    const QString file = tempReportPath(QStringLiteral(".pdf"), &why);
    ASSERT_FALSE(file.isEmpty()) << why.toStdString();
    // The closing slash requires a file inside _tmpPdf, not a sibling whose name merely begins
    // that way.
    EXPECT_TRUE(file.startsWith(path("cache/Cronarca/_tmpPdf/"))) << file.toStdString();
    EXPECT_FALSE(QDir(path("root/usr/share/cronarca/_tmpPdf")).exists());
}

} // namespace
