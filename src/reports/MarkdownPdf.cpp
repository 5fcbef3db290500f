#include "reports/MarkdownPdf.h"

#include "reports/ReportTemplate.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

namespace {
constexpr int Dpi = 300;
constexpr double MarginMm = 18;
// The document is laid out in units of 1/96 inch, the resolution its fonts are measured at.
constexpr double Unit = 96.0;
constexpr double FooterMm = 8;

double units(double mm) { return mm / 25.4 * Unit; }

struct Heading {
    int level;
    QString text;
    int position; // of its block in the document
};

std::vector<Heading> headingsOf(const QTextDocument &doc)
{
    std::vector<Heading> out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const int level = b.blockFormat().headingLevel();
        if (level == 2 || level == 3)
            out.push_back({level, b.text(), b.position()});
    }
    return out;
}

// Every picture at most as wide as the text and part of the page high, its proportions kept.
// A picture that cannot be read leaves a line that names it (and goes to missing).
bool fitPictures(QTextDocument &doc, const QString &pictureDir, double width, double height, QStringList &missing)
{
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.charFormat().isImageFormat())
                continue;
            QTextImageFormat image = f.charFormat().toImageFormat();
            const QString path = QFileInfo(QDir(pictureDir), QUrl(image.name()).path()).absoluteFilePath();
            const QImage picture(path);
            if (picture.isNull()) {
                missing << path;
                QTextCursor c(&doc);
                c.setPosition(f.position());
                c.setPosition(f.position() + f.length(), QTextCursor::KeepAnchor);
                QTextCharFormat note;
                note.setFontItalic(true);
                c.insertText(QStringLiteral("[immagine mancante: %1]").arg(QFileInfo(path).fileName()), note);
                return fitPictures(doc, pictureDir, width, height, missing); // the fragments changed
            }
            doc.addResource(QTextDocument::ImageResource, QUrl(image.name()), picture);
            const double k = std::min({1.0, width / picture.width(), height / picture.height()});
            image.setWidth(picture.width() * k);
            image.setHeight(picture.height() * k);
            QTextCursor c(&doc);
            c.setPosition(f.position());
            c.setPosition(f.position() + f.length(), QTextCursor::KeepAnchor);
            c.setCharFormat(image);
        }
    }
    return true;
}

// Air around the headings, the paragraphs and the pictures, and light rules for the tables.
void setSpacing(QTextDocument &doc)
{
    QTextCursor c(&doc);
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        QTextBlockFormat f = b.blockFormat();
        const int level = f.headingLevel();
        if (level == 1) {
            f.setBottomMargin(10);
        } else if (level > 1) {
            f.setTopMargin(level == 2 ? 16 : 10);
            f.setBottomMargin(5);
            f.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
        } else {
            f.setBottomMargin(6);
            // Text lines get a little air; a picture's line keeps the picture's height.
            bool picture = false;
            for (auto it = b.begin(); !it.atEnd(); ++it)
                picture = picture || it.fragment().charFormat().isImageFormat();
            if (!picture)
                f.setLineHeight(118, QTextBlockFormat::ProportionalHeight);
        }
        c.setPosition(b.position());
        c.setBlockFormat(f);
    }
    for (QTextFrame *frame : doc.rootFrame()->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(frame)) {
            QTextTableFormat f = table->format();
            f.setCellPadding(3);
            f.setCellSpacing(0);
            f.setBorder(0.5);
            f.setBorderBrush(QColor(0x9a, 0xa7, 0xad));
            f.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            f.setBottomMargin(6);
            table->setFormat(f);
        }
    }
}

// The page of a position once the document is laid out on pages of that height.
int pageOf(QTextDocument &doc, int position, double pageHeight)
{
    const QTextBlock b = doc.findBlock(position);
    const QRectF r = doc.documentLayout()->blockBoundingRect(b);
    return int((r.top() + 1) / pageHeight) + 1;
}

// Where the contents go: at the end of the block before the first section, after the title and
// the introduction.
int contentsPosition(const QTextDocument &doc, int firstSection)
{
    const QTextBlock before = doc.findBlock(firstSection).previous();
    return before.isValid() ? before.position() + before.length() - 1 : 0;
}

// The contents before the first section: a line per section with its page, then a new page.
void writeContents(QTextDocument &doc, int at, const std::vector<Heading> &headings, const std::vector<int> &pages,
                   int &length)
{
    QTextCursor c(&doc);
    c.setPosition(at);
    const int start = c.position();
    QTextBlockFormat heading;
    heading.setHeadingLevel(2);
    heading.setTopMargin(12);
    heading.setBottomMargin(6);
    QTextCharFormat headingText;
    headingText.setFontWeight(QFont::Bold);
    headingText.setFontPointSize(14);
    c.insertBlock(heading, headingText);
    c.insertText(QStringLiteral("Indice"));
    for (size_t i = 0; i < headings.size(); ++i) {
        QTextBlockFormat line;
        line.setTabPositions({QTextOption::Tab(doc.textWidth() - 4, QTextOption::RightTab, QChar(u'.'))});
        QTextCharFormat text;
        text.setFontPointSize(10);
        text.setFontWeight(headings[i].level == 2 ? QFont::DemiBold : QFont::Normal);
        c.insertBlock(line, text);
        // Subsections are set in by two em spaces (an indent would move the tab of the page).
        const QString inset = headings[i].level == 3 ? QStringLiteral("\u2003\u2003") : QString();
        c.insertText(inset + headings[i].text + u'\t' + QString::number(pages[i]));
    }
    QTextBlockFormat end;
    end.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysAfter);
    c.mergeBlockFormat(end);
    length = c.position() - start;
}
// The contents name the pages of the sections; writing them moves the pages, so the pages are
// found again until they stay.
void writeContentsWithPages(QTextDocument &doc, const std::vector<Heading> &headings)
{
    const int at = contentsPosition(doc, headings.front().position);
    std::vector<int> pages(headings.size(), 0);
    int contentsLength = 0;
    for (int pass = 0; pass < 4; ++pass) {
        if (contentsLength > 0) {
            QTextCursor c(&doc);
            c.setPosition(at);
            c.setPosition(at + contentsLength, QTextCursor::KeepAnchor);
            c.removeSelectedText();
        }
        writeContents(doc, at, headings, pages, contentsLength);
        bool moved = false;
        const std::vector<Heading> now = headingsOf(doc);
        for (size_t i = 0; i < headings.size(); ++i) {
            // The contents' own title comes first among the headings found now: skip it.
            const int p = pageOf(doc, now[now.size() - headings.size() + i].position, doc.pageSize().height());
            moved = moved || p != pages[i];
            pages[i] = p;
        }
        if (!moved && pass > 0)
            break;
    }
}
} // namespace

bool markdownToPdf(const QString &markdownFile, const QString &pictureDir, const QString &pdfFile, QString *why,
                   QStringList *missingPictures)
{
    QFile in(markdownFile);
    if (!in.open(QIODevice::ReadOnly)) {
        if (why)
            *why = in.errorString();
        return false;
    }
    const QString markdown = QString::fromUtf8(in.readAll());

    QSaveFile out(pdfFile);
    if (!out.open(QIODevice::WriteOnly)) {
        if (why)
            *why = out.errorString();
        return false;
    }
    QPdfWriter pdf(&out);
    pdf.setResolution(Dpi);
    pdf.setTitle(QStringLiteral("Cronarca - Manuale d'uso"));
    pdf.setCreator(QStringLiteral("Cronarca"));
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                  QMarginsF(MarginMm, MarginMm, MarginMm, MarginMm), QPageLayout::Millimeter));

    QTextDocument doc;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(10);
    // As in the reports: "fi" stays two letters, so that a search in the PDF finds "file".
    setNoLigatures(font);
    doc.setDefaultFont(font);
    doc.setDocumentMargin(0);
    doc.setBaseUrl(QUrl::fromLocalFile(QFileInfo(pictureDir).absoluteFilePath() + u'/'));
    doc.setMarkdown(markdown);
    doc.setDefaultStyleSheet(QString());
    // The page less its margins and the foot, where the page number goes.
    const QSizeF paper = pdf.pageLayout().paintRect(QPageLayout::Millimeter).size();
    const QSizeF page(units(paper.width()), units(paper.height() - FooterMm));
    doc.setPageSize(page);
    setSpacing(doc);
    QStringList missing;
    fitPictures(doc, pictureDir, page.width(), page.height() / 2.2, missing);
    if (missingPictures)
        *missingPictures = missing;

    // The contents name the pages of the sections; writing them moves the pages, so the
    // pages are found again until they stay.
    const std::vector<Heading> headings = headingsOf(doc);
    if (!headings.empty())
        writeContentsWithPages(doc, headings);

    // Page by page: the part of the laid-out document, then its foot.
    QPainter p(&pdf);
    const double scale = pdf.resolution() / Unit;
    const int count = doc.pageCount();
    // The painter draws in layout units: the foot's font is given in them too.
    QFont foot = font;
    foot.setPixelSize(int(8 * Unit / 72));
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            pdf.newPage();
        p.save();
        p.scale(scale, scale);
        const QRectF view(0, i * page.height(), page.width(), page.height());
        p.translate(0, -view.top());
        p.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext context;
        // Lines are drawn on the page that holds them: one that touches the page's edge by a
        // fraction belongs to the other page, and is not written twice into the file.
        context.clip = view.adjusted(0, 2, 0, -2);
        context.palette.setColor(QPalette::Text, Qt::black);
        doc.documentLayout()->draw(&p, context);
        p.restore();
        p.save();
        p.scale(scale, scale);
        p.setFont(foot);
        p.setPen(QColor(0x55, 0x5f, 0x64));
        const QRectF footer(0, page.height() + units(2), page.width(), units(FooterMm - 2));
        p.drawLine(QPointF(0, footer.top()), QPointF(page.width(), footer.top()));
        p.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Cronarca - Manuale d'uso"));
        p.drawText(footer, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Pagina %1 di %2").arg(i + 1).arg(count));
        p.restore();
    }
    if (!p.end() || !out.commit()) {
        if (why)
            *why = out.errorString();
        return false;
    }
    return true;
}
