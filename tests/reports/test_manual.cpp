// The user manual: Markdown made into a PDF with its contents and pictures, and the manual the
// build leaves beside the program, where "Manuale d'uso" opens it.

#include "ReportTestSupport.h"

#include "reports/MarkdownPdf.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {
void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The number of pictures of a PDF, as pdfimages lists them.
int pictureCount(const QString &pdf)
{
    const QStringList lines = runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(u'\n', Qt::SkipEmptyParts);
    return std::max(0, int(lines.size()) - 2); // two lines of titles
}
} // namespace

// Sections listed with the pages they begin on, pictures fitted to the page, a picture that
// cannot be read named where it should be.
TEST(Manual, markdownBecomesPagesWithContentsAndPictures)
{
    QTemporaryDir dir;
    QImage wide(3000, 400, QImage::Format_RGB32);
    wide.fill(Qt::darkCyan);
    ASSERT_TRUE(wide.save(dir.filePath(QStringLiteral("largo.png"))));
    QByteArray md = "# Manuale di prova\n\nIntroduzione.\n\n## Primo capitolo\n\nTesto.\n\n![Largo](largo.png)\n\n";
    for (int i = 0; i < 80; ++i)
        md += "Una riga di testo del primo capitolo, abbastanza lunga da riempire le pagine.\n\n";
    md += "## Secondo capitolo\n\n### Una parte\n\n![Manca](mancante.png)\n\n| A | B |\n|---|---|\n| uno | due |\n";
    write(dir.filePath(QStringLiteral("m.md")), md);
    const QString pdf = dir.filePath(QStringLiteral("m.pdf"));
    QString why;
    QStringList missing;
    ASSERT_TRUE(markdownToPdf(dir.filePath(QStringLiteral("m.md")), dir.path(), pdf, &why, &missing)) << why.toStdString();
    EXPECT_EQ(missing, QStringList{dir.filePath(QStringLiteral("mancante.png"))});
    const QStringList pages = pdfLayoutText(pdf).split(u'\f', Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), 3);
    // The contents on the first page, after the introduction, name the pages of the sections.
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Indice")));
    int second = -1;
    for (int p = 0; p < pages.size(); ++p)
        if (pages[p].contains(QStringLiteral("Secondo capitolo")) && p > 0 && second < 0)
            second = p + 1;
    ASSERT_GT(second, 2);
    EXPECT_TRUE(pages[0].contains(QRegularExpression(QStringLiteral("Secondo capitolo\\s*%1").arg(second)))) << pages[0].toStdString();
    EXPECT_TRUE(pages[0].contains(QRegularExpression(QStringLiteral("Primo capitolo\\s*2"))));
    EXPECT_TRUE(pages.join(QString()).contains(QStringLiteral("[immagine mancante: mancante.png]")));
    EXPECT_TRUE(pages.last().contains(QStringLiteral("Pagina %1 di %1").arg(pages.size())));
    EXPECT_EQ(pictureCount(pdf), 1);
    // An unreadable document writes nothing.
    EXPECT_FALSE(markdownToPdf(dir.filePath(QStringLiteral("nessuno.md")), dir.path(), dir.filePath(QStringLiteral("n.pdf")), &why));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("n.pdf"))));
}

// The build's manual: every part of the program it covers, the README's pictures in it, none
// missing, and the sections of the reports still to come marked as such.
TEST(Manual, theBuildLeavesTheManualBesideTheProgram)
{
    const QString pdf = QStringLiteral(CRONARCA_BIN_DIR) + QStringLiteral("/manuale.pdf");
    ASSERT_TRUE(QFile::exists(pdf));
    const QString text = pdfPages(pdf).join(u'\n').simplified();
    for (const char *part : {"Manuale d'uso", "Indice", "Importazione dei file", "Anagrafiche: i conducenti",
                             "Anagrafiche: i veicoli", "Il dettaglio dei giorni", "Analisi e revisione delle violazioni",
                             "I rapporti e l'anteprima", "Impostazioni", "Utenti", "Carica da Cartella", "Lista Osservazioni",
                             "Correzione Violazioni riscontrate", "Guida senza carta", "Verifiche incrociate", "Scadenze", "Storico dei download", "Eventi e anomalie", "Rapporti conducenti", "Ore di lavoro", "Velocità istantanea", "Guida Senza Carta"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part;
    EXPECT_FALSE(text.contains(QStringLiteral("immagine mancante")));
    // Every report of the program is described: no section is left to be completed.
    EXPECT_FALSE(text.contains(QStringLiteral("Da completare")));
    EXPECT_GE(pictureCount(pdf), 10);
}
