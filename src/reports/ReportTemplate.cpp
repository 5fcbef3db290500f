/*
 * Reads a report template from XML into a ReportTemplate and splits texts with bracketed
 * expressions into segments. parseReportTemplate runs a TemplateReader, which walks the document
 * once, forward: styles, then pages, sections, bands and objects, each read by its own method.
 * Expressions are parsed and checked on the way, and aggregate calls are collected in one list for
 * the whole template, each call keeping its index in it. Errors travel as a LoadError up to
 * parseReportTemplate, which turns them into a message with a line number.
 */
#include "reports/ReportTemplate.h"

#include "core/FileAccess.h"

#include <QDir>
#include <QFont>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>

namespace {

// Thrown by the reader and caught in parseReportTemplate. A message that already begins with "riga
// " keeps its own line number; the others get the reader's current line.
struct LoadError {
    QString message;
};

// A text as a message quotes it: on one line, and not all of a very long one.
QString quotedText(const QString &text)
{
    const QString line = text.simplified();
    return line.size() <= 80 ? line : line.left(80) + QStringLiteral("...");
}

using Attributes = QHash<QString, QString>;

// Reads one document and is then spent, since the XML stream only moves forward. Each read method
// starts on its element's start tag and must leave the stream at that element's end; otherwise the
// caller's nextChild would take a nested element for a sibling or skip some.
class TemplateReader {
public:
    TemplateReader(const QByteArray &xml, const QString &baseDir, const QString &otherPictures, const QStringList &functions)
        : m_xml(xml), m_baseDir(baseDir), m_otherPictures(otherPictures), m_functions(functions)
    {
    }

    ReportTemplate read()
    {
        ReportTemplate t;
        if (!nextElement() || m_xml.name() != u"report")
            fail(QStringLiteral("il modello deve iniziare con <report>"));
        t.name = attr(QStringLiteral("name"));
        // Elements are taken in document order, so a style must stand before the page that uses
        // it; a page already read is not affected by later styles.
        while (nextChild()) {
            if (m_xml.name() == u"style")
                readStyle();
            else if (m_xml.name() == u"page")
                t.pages.push_back(readPage());
            else
                unknownElement();
        }
        if (m_xml.hasError())
            fail(m_xml.errorString());
        // Checked after the XML error, so that a damaged document is reported as such and not as
        // one without pages.
        if (t.pages.empty())
            fail(QStringLiteral("il modello non ha pagine"));
        // The list is moved whole and in order, because each aggregate call holds its index in it.
        t.aggregates = std::move(m_aggregates);
        return t;
    }

    int line() const { return int(m_xml.lineNumber()); }

private:
    [[noreturn]] void fail(const QString &message) const { throw LoadError{message}; }

    void unknownElement() const { fail(QStringLiteral("elemento sconosciuto <%1>").arg(m_xml.name())); }

    // Moves to the next start element of the document.
    bool nextElement()
    {
        while (!m_xml.atEnd()) {
            if (m_xml.readNext() == QXmlStreamReader::StartElement)
                return true;
        }
        return false;
    }

    // Moves to the next child element of the current one; false at its end.
    bool nextChild()
    {
        // A false result from the stream means either the parent's end or an XML error; the second
        // must throw, or a truncated file would pass for a complete one.
        if (!m_xml.readNextStartElement()) {
            if (m_xml.hasError())
                fail(m_xml.errorString());
            return false;
        }
        return true;
    }

    QString attr(const QString &name, const QString &fallback = QString()) const
    {
        // The attributes are those of the current element, so callers read them before moving to a
        // child or reading the element's text. The fallback replaces only a missing attribute: one
        // written as "" comes back empty.
        const auto a = m_xml.attributes();
        return a.hasAttribute(name) ? a.value(name).toString() : fallback;
    }

    double number(const QString &name, double fallback = 0) const
    {
        const QString v = attr(name);
        // Here an empty attribute counts as missing, unlike in attr.
        if (v.isEmpty())
            return fallback;
        bool ok = false;
        // A decimal comma is accepted as well as a point: "0,2" and "0.2" both give 0.2.
        const double d = QString(v).replace(u',', u'.').toDouble(&ok);
        if (!ok)
            fail(QStringLiteral("valore non numerico per %1: \"%2\"").arg(name, v));
        return d;
    }

    bool flag(const QString &name, bool fallback) const
    {
        const QString v = attr(name).toLower();
        if (v.isEmpty())
            return fallback;
        // Any other text that is not empty means false, whatever the fallback.
        return v == u"true" || v == u"1" || v == u"yes" || v == u"si" || v == u"sì";
    }

    QColor color(const QString &name, const QColor &fallback) const
    {
        const QString v = attr(name);
        if (v.isEmpty())
            return fallback;
        const QColor c = QColor::fromString(v);
        if (!c.isValid())
            fail(QStringLiteral("colore non valido: \"%1\"").arg(v));
        return c;
    }

    // Overwrites only what the current element states; the values already in the style are the
    // fallbacks. The same method therefore serves a named style built on another and a text that
    // adjusts its style.
    void applyTextAttributes(TextStyle &s)
    {
        s.family = attr(QStringLiteral("font"), s.family);
        s.size = number(QStringLiteral("size"), s.size);
        s.bold = flag(QStringLiteral("bold"), s.bold);
        s.italic = flag(QStringLiteral("italic"), s.italic);
        s.color = color(QStringLiteral("color"), s.color);
        s.fill = color(QStringLiteral("fill"), s.fill);
        s.border = number(QStringLiteral("border"), s.border);
        s.borderColor = color(QStringLiteral("borderColor"), s.borderColor);
        s.wrap = flag(QStringLiteral("wrap"), s.wrap);
        s.shrink = flag(QStringLiteral("shrink"), s.shrink);
        s.padding = number(QStringLiteral("padding"), s.padding);
        const QString h = attr(QStringLiteral("align")), v = attr(QStringLiteral("valign"));
        // The two directions are split so that one can change alone: a style aligned right and
        // middle, with align="left" on the text, becomes left and middle.
        Qt::Alignment ha = s.align & Qt::AlignHorizontal_Mask, va = s.align & Qt::AlignVertical_Mask;
        if (h == u"left") ha = Qt::AlignLeft;
        else if (h == u"center") ha = Qt::AlignHCenter;
        else if (h == u"right") ha = Qt::AlignRight;
        else if (!h.isEmpty()) fail(QStringLiteral("allineamento sconosciuto: \"%1\"").arg(h));
        if (v == u"top") va = Qt::AlignTop;
        else if (v == u"middle") va = Qt::AlignVCenter;
        else if (v == u"bottom") va = Qt::AlignBottom;
        else if (!v.isEmpty()) fail(QStringLiteral("allineamento sconosciuto: \"%1\"").arg(v));
        s.align = ha | va;
    }

    void readStyle()
    {
        const QString name = attr(QStringLiteral("name"));
        if (name.isEmpty())
            fail(QStringLiteral("uno stile senza nome"));
        // A style can build on one defined before it through its own style attribute; with none
        // named it starts from "default", if that has been read already.
        TextStyle s = baseStyle();
        applyTextAttributes(s);
        m_styles.insert(name, s);
        m_xml.skipCurrentElement();
    }

    TextStyle baseStyle()
    {
        const QString name = attr(QStringLiteral("style"));
        // Without a style attribute the "default" style applies, or the built-in values when the
        // template has not defined one; a name that is given must exist.
        if (name.isEmpty())
            return m_styles.value(QStringLiteral("default"), TextStyle());
        if (!m_styles.contains(name))
            fail(QStringLiteral("stile sconosciuto: \"%1\"").arg(name));
        return m_styles.value(name);
    }

    void readMargins(PageTemplate &p)
    {
        const QStringList parts = attr(QStringLiteral("margins")).split(u' ', Qt::SkipEmptyParts);
        // Without margins the page keeps those PageTemplate starts with.
        if (parts.isEmpty())
            return;
        std::vector<double> m;
        for (const QString &s : parts)
            m.push_back(s.toDouble());
        // A single number stands for all four sides: "10" becomes 10, 10, 10, 10. Two or three
        // numbers are refused below.
        if (m.size() == 1)
            m = {m[0], m[0], m[0], m[0]};
        if (m.size() != 4)
            fail(QStringLiteral("margini: uno o quattro numeri (sinistro alto destro basso)"));
        p.marginLeft = m[0];
        p.marginTop = m[1];
        p.marginRight = m[2];
        p.marginBottom = m[3];
    }

    PageTemplate readPage()
    {
        PageTemplate p;
        p.name = attr(QStringLiteral("name"));
        p.visible = flag(QStringLiteral("visible"), true);
        // A4 has no branch that sets a size, so it relies on PageTemplate starting as portrait A4.
        const QString size = attr(QStringLiteral("size"), QStringLiteral("A4")).toUpper();
        if (size == u"A3")
            p.size = {297, 420};
        else if (size != u"A4")
            fail(QStringLiteral("formato di pagina sconosciuto: \"%1\"").arg(size));
        const QString orientation = attr(QStringLiteral("orientation"), QStringLiteral("portrait"));
        // Width and height are swapped once the size is known: A3 goes from 297 x 420 to 420 x
        // 297.
        if (orientation == u"landscape")
            p.size.transpose();
        else if (orientation != u"portrait")
            fail(QStringLiteral("orientamento sconosciuto: \"%1\"").arg(orientation));
        readMargins(p);
        while (nextChild()) {
            const auto n = m_xml.name();
            if (n == u"title") p.title = readBand(BandKind::Title, QString());
            else if (n == u"pageHeader") p.pageHeader = readBand(BandKind::PageHeader, QString());
            else if (n == u"pageFooter") p.pageFooter = readBand(BandKind::PageFooter, QString());
            else if (n == u"summary") p.summary = readBand(BandKind::Summary, QString());
            else if (n == u"section") p.sections.push_back(readSection());
            else unknownElement();
        }
        // Header and footer must each stay under half of the usable height, so that together they
        // leave room for the other bands. On landscape A3 with 10 above and below, 297 - 20 = 277
        // is usable and a header of 138.5 is already refused.
        const double usable = p.size.height() - p.marginTop - p.marginBottom;
        for (auto *b : {&p.pageHeader, &p.pageFooter})
            if (*b && (*b)->height >= usable / 2)
                fail(QStringLiteral("intestazione o piede di pagina più alti di mezza pagina"));
        return p;
    }

    Section readSection()
    {
        Section s;
        s.name = attr(QStringLiteral("name"));
        s.dataset = attr(QStringLiteral("dataset"));
        if (s.dataset.isEmpty())
            fail(QStringLiteral("una sezione senza dataset"));
        // Settled before the bands are read, because their default names are built from it:
        // "Header", "Data" or "Footer" followed by the section's name.
        if (s.name.isEmpty())
            s.name = s.dataset;
        s.printIfEmpty = flag(QStringLiteral("printIfEmpty"), false);
        s.exported = flag(QStringLiteral("export"), true);
        while (nextChild()) {
            const auto n = m_xml.name();
            if (n == u"header") s.header = readBand(BandKind::Header, QStringLiteral("Header") + s.name);
            else if (n == u"data" && !s.data) s.data = readBand(BandKind::Data, QStringLiteral("Data") + s.name);
            else if (n == u"data") s.moreData.push_back(readBand(BandKind::Data, QStringLiteral("Data") + s.name));
            else if (n == u"footer") s.footer = readBand(BandKind::Footer, QStringLiteral("Footer") + s.name);
            else if (n == u"groupHeader") s.groupHeaders.push_back(readBand(BandKind::GroupHeader, QString()));
            else if (n == u"groupFooter") m_pendingFooters.push_back(readBand(BandKind::GroupFooter, QString()));
            else unknownElement();
        }
        if (!s.data)
            fail(QStringLiteral("la sezione \"%1\" non ha la banda <data>").arg(s.name));
        // Footers run parallel to the headers, one entry for each level. With headers on A and B
        // and a footer only on B, entry 1 gets the footer and entry 0 stays as resize made it.
        s.groupFooters.resize(s.groupHeaders.size());
        for (Band &f : m_pendingFooters) {
            int level = -1;
            // Fields are compared without regard to case. The loop does not stop at a match, so
            // with two headers on the same field the footer goes to the inner, later one.
            for (size_t i = 0; i < s.groupHeaders.size(); ++i)
                if (s.groupHeaders[i].groupField.compare(f.groupField, Qt::CaseInsensitive) == 0)
                    level = int(i);
            if (level < 0)
                fail(QStringLiteral("piede di gruppo su \"%1\" senza la sua intestazione").arg(f.groupField));
            s.groupFooters[size_t(level)] = std::move(f);
        }
        // The list is shared by all sections; a footer left in it would be looked for among the
        // next section's groups.
        m_pendingFooters.clear();
        return s;
    }

    Band readBand(BandKind kind, const QString &defaultName)
    {
        Band b;
        b.kind = kind;
        b.name = attr(QStringLiteral("name"), defaultName);
        b.height = number(QStringLiteral("height"));
        b.visible = flag(QStringLiteral("visible"), true);
        b.repeat = flag(QStringLiteral("repeat"), true);
        // Only group bands need a field: it ties a footer to its header in readSection.
        if (kind == BandKind::GroupHeader || kind == BandKind::GroupFooter) {
            b.groupField = attr(QStringLiteral("field"));
            if (b.groupField.isEmpty())
                fail(QStringLiteral("un gruppo senza campo (field)"));
        }
        const QString condition = attr(QStringLiteral("printIf"));
        if (!condition.isEmpty()) {
            // The line is taken while the stream is still on the band's start tag, before its
            // objects move it on.
            const int at = line();
            try {
                b.printIf = std::shared_ptr<Expr>(parseExpression(condition));
            } catch (const ExprError &e) {
                throw LoadError{QStringLiteral("riga %1: condizione \"%2\": %3").arg(at).arg(condition, e.message)};
            }
            // A condition goes through the same check as a text, so it may hold aggregates too,
            // which are registered with the others.
            checkExpression(*b.printIf, condition, at);
        }
        while (nextChild())
            b.objects.push_back(readObject());
        return b;
    }

    // A missing picture file leaves the place empty: the report itself still prints. Anything
    // else that is no picture (a device, a FIFO, a file too large) is an error in the template.
    QString picturePath(const QString &file) const
    {
        // The template's own folder comes first and the other one is tried only when the file is
        // not there. An absolute name is returned unchanged by both.
        const QString path = QDir(m_baseDir).absoluteFilePath(file);
        if (m_otherPictures.isEmpty() || QFileInfo::exists(path))
            return path;
        return QDir(m_otherPictures).absoluteFilePath(file);
    }

    QImage picture(const QString &path) const
    {
        if (!QFileInfo::exists(path))
            return QImage();
        QByteArray data;
        QString why;
        if (!readRegularFile(path, MaxPictureBytes, data, why))
            fail(QStringLiteral("immagine %1: %2").arg(QDir::toNativeSeparators(path), why));
        return QImage::fromData(data);
    }

    QRectF rect()
    {
        return {number(QStringLiteral("x")), number(QStringLiteral("y")), number(QStringLiteral("width")),
                number(QStringLiteral("height"))};
    }

    ReportObject readObject()
    {
        ReportObject o;
        o.rect = rect();
        const auto n = m_xml.name();
        if (n == u"text") {
            o.kind = ReportObject::Kind::Text;
            // Each text gets a copy of its base style, so its own attributes do not change the
            // named style that other texts use.
            auto style = std::make_shared<TextStyle>(baseStyle());
            applyTextAttributes(*style);
            o.style = style;
            o.format = attr(QStringLiteral("format"));
            o.stretch = flag(QStringLiteral("stretch"), false);
            // Reading the text moves the stream to the closing tag, which can be several lines
            // further down; errors should name the line where the element starts.
            const int at = line();
            o.text = textOf(m_xml.readElementText().trimmed(), at);
            // Returns here because readElementText has already reached the end tag; the
            // skipCurrentElement below would then skip the rest of the band.
            return o;
        }
        if (n == u"line" || n == u"rect") {
            o.kind = n == u"line" ? ReportObject::Kind::Line : ReportObject::Kind::Rect;
            o.color = color(QStringLiteral("color"), Qt::black);
            o.lineWidth = number(QStringLiteral("lineWidth"), 0.2);
            // An invalid colour as fallback means that no fill was given.
            o.fill = color(QStringLiteral("fill"), QColor());
        } else if (n == u"picture") {
            o.kind = ReportObject::Kind::Picture;
            o.dataset = attr(QStringLiteral("dataset"));
            o.field = attr(QStringLiteral("field"));
            const QString file = attr(QStringLiteral("file"));
            if (!file.isEmpty())
                o.image = picture(picturePath(file));
        } else if (n == u"chart") {
            o.kind = ReportObject::Kind::Chart;
            ChartDef &c = o.chart;
            const QString type = attr(QStringLiteral("type"), QStringLiteral("line"));
            if (type != u"line" && type != u"bar")
                fail(QStringLiteral("tipo di grafico sconosciuto: \"%1\"").arg(type));
            c.type = type == u"bar" ? ChartDef::Type::Bar : ChartDef::Type::Line;
            c.dataset = attr(QStringLiteral("dataset"));
            c.valueField = attr(QStringLiteral("value"));
            c.labelField = attr(QStringLiteral("label"));
            c.title = attr(QStringLiteral("title"));
            c.color = color(QStringLiteral("color"), c.color);
            // The label field and the title may be missing; without a dataset and a value field
            // there would be nothing to draw.
            if (c.dataset.isEmpty() || c.valueField.isEmpty())
                fail(QStringLiteral("un grafico vuole dataset e value"));
        } else {
            unknownElement();
        }
        // Brings the stream to the object's end tag, as nextChild in readBand expects; anything
        // nested in the element is ignored.
        m_xml.skipCurrentElement();
        return o;
    }

    std::vector<TextSegment> textOf(const QString &text, int at)
    {
        std::vector<TextSegment> segs;
        try {
            segs = parseTextTemplate(text);
        } catch (const ExprError &e) {
            // ExprError carries no template line, so it is turned into a LoadError here;
            // parseReportTemplate catches only the latter.
            throw LoadError{QStringLiteral("riga %1: espressione \"%2\": %3").arg(at).arg(quotedText(text), e.message)};
        }
        for (TextSegment &s : segs) {
            if (s.expr)
                checkExpression(*s.expr, text, at);
        }
        return segs;
    }

    void checkExpression(Expr &root, const QString &text, int at)
    {
        // Walks the whole tree, so calls nested in other expressions are checked too, and a
        // misspelt function is refused at loading instead of at printing.
        visitExpr(root, [&](Expr &e) {
            if (e.kind != Expr::Kind::Call)
                return;
            if (isAggregateName(e.name)) {
                // The index ties this call to its AggregateDef in the template's list. Two
                // identical calls get two entries, as nothing is merged.
                e.aggregate = registerAggregate(e, text, at);
                return;
            }
            // IF and FORMAT are accepted without being declared; every other function must be in
            // the list the caller gave. The comparison is exact, so that list must spell names as
            // the parser gives them.
            if (e.name != u"IF" && e.name != u"FORMAT" && !m_functions.contains(e.name))
                throw LoadError{QStringLiteral("riga %1: funzione sconosciuta %2 in \"%3\"").arg(at).arg(e.name, quotedText(text))};
        });
    }

    int registerAggregate(Expr &e, const QString &text, int at)
    {
        AggregateDef a;
        a.function = e.name;
        if (e.args.size() != 1)
            throw LoadError{QStringLiteral("riga %1: %2 vuole un argomento").arg(at).arg(e.name)};
        Expr &arg = *e.args[0];
        // COUNT over a bare name counts a dataset: the name becomes the dataset, and no argument
        // expression is stored.
        if (e.name == u"COUNT" && arg.kind == Expr::Kind::Variable) {
            a.dataset = arg.name;
        } else {
            // The dataset is that of the first field met in the argument, even when fields of
            // another dataset follow. An argument without a field leaves it empty and is refused
            // below.
            visitExpr(arg, [&](Expr &x) {
                if (x.kind == Expr::Kind::Field && a.dataset.isEmpty())
                    a.dataset = x.dataset;
            });
            // Ownership of the argument passes from the call to the definition; clearing the list
            // afterwards keeps a null argument from staying in the tree. The dataset is found
            // before this, while the argument is still in place.
            a.arg = std::shared_ptr<Expr>(std::move(e.args[0]));
            e.args.clear();
        }
        if (a.dataset.isEmpty())
            throw LoadError{QStringLiteral("riga %1: %2 senza un campo di un dataset in \"%3\"").arg(at).arg(e.name, quotedText(text))};
        m_aggregates.push_back(std::move(a));
        return int(m_aggregates.size()) - 1;
    }

    QXmlStreamReader m_xml;
    QString m_baseDir;
    QString m_otherPictures;
    QStringList m_functions;
    QHash<QString, TextStyle> m_styles;
    std::vector<AggregateDef> m_aggregates;
    std::vector<Band> m_pendingFooters;
};

} // namespace

std::vector<TextSegment> parseTextTemplate(const QString &text)
{
    // Literal pieces and expressions alternate as they stand in the text. "Pag. [PAGE] di" has its
    // brackets at 5 and 10, which gives the literal "Pag. ", the expression of the 4 characters
    // from 6, and the literal " di" from 11. An empty text gives no segments.
    std::vector<TextSegment> segs;
    int pos = 0;
    while (pos < text.size()) {
        const int open = text.indexOf(u'[', pos);
        if (open < 0) {
            segs.push_back({text.mid(pos), nullptr});
            break;
        }
        if (open > pos)
            segs.push_back({text.mid(pos, open - pos), nullptr});
        // The closing bracket of this expression: quotes may hold brackets of their own.
        int close = open + 1;
        // Null while outside quotes, otherwise the character that must close them, so an
        // apostrophe between double quotes ends nothing. Scanning starts after the opening
        // bracket: quotes in the literal text play no part.
        QChar quote;
        for (; close < text.size(); ++close) {
            const QChar c = text[close];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == u'\'' || c == u'"') {
                quote = c;
            } else if (c == u']') {
                break;
            }
        }
        // Also reached when a quote is left open, since it hides the closing bracket up to the end
        // of the text. The error's position is that of the opening bracket.
        if (close >= text.size())
            throw ExprError{QStringLiteral("manca \"]\""), open};
        segs.push_back({QString(), std::shared_ptr<Expr>(parseExpression(text.mid(open + 1, close - open - 1)))});
        pos = close + 1;
    }
    return segs;
}

std::optional<ReportTemplate> parseReportTemplate(const QByteArray &xml, const QString &baseDir,
                                                  const QStringList &knownFunctions, QString *error,
                                                  const QString &otherPictures)
{
    // Declared outside the try block so that the handler can still ask it for the line it had
    // reached.
    TemplateReader reader(xml, baseDir, otherPictures, knownFunctions);
    try {
        return reader.read();
    } catch (const LoadError &e) {
        // Errors in expressions already name the line where their element began, which is more
        // exact than the reader's position by then; the error pointer may be null.
        if (error)
            *error = e.message.startsWith(QStringLiteral("riga ")) ? e.message
                                                                   : QStringLiteral("riga %1: %2").arg(reader.line()).arg(e.message);
        return std::nullopt;
    }
}

void setNoLigatures(QFont &font)
{
    // Any letter spacing set turns the shaper's ligatures off; 100 % leaves the advances as they are.
    font.setLetterSpacing(QFont::PercentageSpacing, 100);
}
