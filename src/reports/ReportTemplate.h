#pragma once
// A loaded report template: pages of bands, bands of objects, all sizes in millimetres.
// Read from the readable XML format described in docs/templates.md.

#include "reports/Expression.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

struct TextStyle {
    QString family = QStringLiteral("DejaVu Sans");
    double size = 9; // points
    bool bold = false;
    bool italic = false;
    QColor color = Qt::black;
    QColor fill;          // invalid: none
    double border = 0;    // line width in mm; 0: none
    QColor borderColor = Qt::black;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    bool wrap = true;
    bool shrink = false;  // a text wider than its frame is printed smaller, on one line
    double padding = 0.5; // mm on the left and right
};

class QFont;
// Report texts are shaped without typographic ligatures: the PDF then holds "fi" and "ff" as
// their letters, which a viewer's search and a text extraction find.
void setNoLigatures(QFont &font);

// Literal text with expressions between square brackets.
struct TextSegment {
    QString literal;
    std::shared_ptr<Expr> expr; // null for a literal piece
};

struct ChartDef {
    enum class Type { Line, Bar };
    Type type = Type::Line;
    QString dataset;
    QString valueField;
    QString labelField; // axis labels; an empty value leaves no label
    QString title;
    QColor color = QColor(0x1f, 0x5f, 0xa8);
};

struct ReportObject {
    enum class Kind { Text, Line, Rect, Picture, Chart };
    Kind kind = Kind::Text;
    QRectF rect; // relative to the band
    // Text
    std::shared_ptr<const TextStyle> style;
    std::vector<TextSegment> text;
    QString format;
    bool stretch = false; // grows downwards (and the band with it) to show all its lines
    // Line and rectangle
    QColor color = Qt::black;
    double lineWidth = 0.2;
    QColor fill;
    // Picture: a file, or an image field of a dataset
    QImage image;
    QString dataset, field;
    // Chart
    ChartDef chart;
};

enum class BandKind { Title, PageHeader, PageFooter, Header, GroupHeader, Data, GroupFooter, Footer, Summary };

struct Band {
    BandKind kind = BandKind::Data;
    QString name;
    double height = 0;
    bool visible = true;
    bool repeat = true;  // a header printed again at the top of each new page of its section
    QString groupField;  // group header/footer: the field of the section's dataset
    std::shared_ptr<Expr> printIf; // printed only for the rows where it holds (null: always)
    std::vector<ReportObject> objects;
};

struct Section {
    QString name;
    QString dataset;
    bool printIfEmpty = false;
    bool exported = true; // false: printed, but no sheet of the spreadsheet output (a chart made of rows)
    std::optional<Band> header, data, footer;
    std::vector<Band> moreData; // further data bands, printed after the first for every row
    std::vector<Band> groupHeaders; // outer group first
    std::vector<std::optional<Band>> groupFooters; // same order as the headers
};

struct PageTemplate {
    QString name;
    bool visible = true;
    QSizeF size{210, 297};
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    std::optional<Band> title, pageHeader, pageFooter, summary;
    std::vector<Section> sections;
};

struct AggregateDef {
    QString function; // SUM, COUNT, MIN, MAX, AVG
    QString dataset;
    std::shared_ptr<Expr> arg; // null for COUNT
};

struct ReportTemplate {
    QString name;
    QString path;
    std::vector<PageTemplate> pages;
    std::vector<AggregateDef> aggregates;

    // Every band of every page, for the visibility switches.
    template <class F>
    void forEachBand(F &&f)
    {
        for (PageTemplate &p : pages) {
            for (auto *b : {&p.title, &p.pageHeader, &p.pageFooter, &p.summary})
                if (*b) f(**b);
            for (Section &s : p.sections) {
                for (auto *b : {&s.header, &s.data, &s.footer})
                    if (*b) f(**b);
                for (Band &b : s.moreData)
                    f(b);
                for (Band &b : s.groupHeaders)
                    f(b);
                for (auto &b : s.groupFooters)
                    if (b) f(*b);
            }
        }
    }
};

// Parses a template. knownFunction tells the names (upper case) a template may call besides
// the built-in ones. On failure returns nullopt and sets error to a line-numbered message.
// Picture files are looked up relative to baseDir, then (when given) relative to otherPictures.
std::optional<ReportTemplate> parseReportTemplate(const QByteArray &xml, const QString &baseDir,
                                                  const QStringList &knownFunctions, QString *error,
                                                  const QString &otherPictures = QString());
// Splits "Periodo dal [DAL] al [AL]" into pieces; throws ExprError.
std::vector<TextSegment> parseTextTemplate(const QString &text);
