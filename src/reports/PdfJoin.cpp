#include "reports/PdfJoin.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace {

bool isWhite(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
bool isDelimiter(char c) { return isWhite(c) || std::strchr("()<>[]{}/%", c) != nullptr; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// One object of a document: its number, where it lies (up to the next object), where its text
// after "N 0 obj" begins and where its stream's data begins (end without one), and the
// objects it refers to.
struct SourceObject {
    int number = 0;
    qsizetype begin = 0, end = 0;
    qsizetype body = 0, stream = 0;
    std::vector<int> refs;
};

struct Source {
    std::vector<SourceObject> objects; // in the order of the file
    int root = 0, info = 0;
};

// Reads tokens of the cross-reference table.
class Cursor {
public:
    Cursor(const QByteArray &bytes, qsizetype pos) : m_b(bytes), m_pos(pos) {}
    QByteArray token()
    {
        while (m_pos < m_b.size() && isWhite(m_b[m_pos]))
            ++m_pos;
        const qsizetype start = m_pos;
        while (m_pos < m_b.size() && !isWhite(m_b[m_pos]))
            ++m_pos;
        return m_b.mid(start, m_pos - start);
    }
    qsizetype pos() const { return m_pos; }

private:
    const QByteArray &m_b;
    qsizetype m_pos;
};

int refIn(const QByteArray &dict, const char *key)
{
    const QRegularExpression re(QStringLiteral("/%1\\s+(\\d+)\\s+0\\s+R").arg(QLatin1String(key)));
    const auto m = re.match(QLatin1String(dict));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// The cross-reference table (one or more subsections, as a classic writer leaves it) and the
// trailer's catalog and information dictionary.
bool readSource(const QByteArray &pdf, Source &src, QString &why)
{
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    if (!pdf.startsWith("%PDF-") || startxref < 0) {
        why = QStringLiteral("non è un documento PDF");
        return false;
    }
    bool ok = false;
    const qsizetype xref = Cursor(pdf, startxref + 9).token().toLongLong(&ok);
    if (!ok || xref <= 0 || xref >= startxref || pdf.mid(xref, 4) != "xref") {
        why = QStringLiteral("tabella dei riferimenti non trovata");
        return false;
    }
    Cursor c(pdf, xref + 4);
    std::vector<std::pair<qsizetype, int>> used; // offset, number
    for (QByteArray t = c.token(); t != "trailer"; t = c.token()) {
        bool okFirst = false, okCount = false;
        const int first = t.toInt(&okFirst), count = c.token().toInt(&okCount);
        if (!okFirst || !okCount || count < 0) {
            why = QStringLiteral("tabella dei riferimenti non valida");
            return false;
        }
        for (int i = 0; i < count; ++i) {
            const qsizetype offset = c.token().toLongLong(&ok);
            const QByteArray gen = c.token(), type = c.token();
            if (!ok || (type != "n" && type != "f") || (type == "n" && (gen.toInt() != 0 || offset <= 0 || offset >= xref))) {
                why = QStringLiteral("tabella dei riferimenti non valida");
                return false;
            }
            if (type == "n")
                used.emplace_back(offset, first + i);
        }
    }
    const QByteArray trailer = pdf.mid(c.pos(), startxref - c.pos());
    src.root = refIn(trailer, "Root");
    src.info = refIn(trailer, "Info");
    if (src.root == 0 || used.empty()) {
        why = QStringLiteral("documento senza catalogo");
        return false;
    }
    std::sort(used.begin(), used.end());
    for (size_t i = 0; i < used.size(); ++i) {
        const qsizetype end = i + 1 < used.size() ? used[i + 1].first : xref;
        const QByteArray head = QByteArray::number(used[i].second) + " 0 obj";
        if (pdf.mid(used[i].first, head.size()) != head) {
            why = QStringLiteral("oggetto %1 non trovato").arg(used[i].second);
            return false;
        }
        src.objects.push_back({used[i].second, used[i].first, end, used[i].first + head.size(), end, {}});
    }
    return true;
}

// Copies the text of an object after its "N 0 obj" with its references renumbered; strings,
// comments and the data of a stream are copied as they are (streamAt: where the stream
// keyword is, end without one; withStream false leaves the stream out).
template <class Map>
bool renumbered(const char *p, const char *end, const Map &number, QByteArray &out, const char **streamAt = nullptr,
                bool withStream = true)
{
    if (streamAt)
        *streamAt = end;
    const char *const start = p;
    while (p < end) {
        const char c = *p;
        if (c == '(') { // a literal string: balanced parentheses, backslash escapes
            int depth = 0;
            const char *s = p;
            do {
                if (*s == '\\')
                    ++s;
                else if (*s == '(')
                    ++depth;
                else if (*s == ')')
                    --depth;
                ++s;
            } while (s < end && depth > 0);
            if (depth > 0)
                return false;
            out.append(p, s - p);
            p = s;
        } else if (c == '<' && p + 1 < end && p[1] != '<') { // a hexadecimal string
            const char *s = static_cast<const char *>(std::memchr(p, '>', size_t(end - p)));
            if (!s)
                return false;
            out.append(p, s + 1 - p);
            p = s + 1;
        } else if (c == '<' || c == '>') { // dictionary brackets, both characters at once
            out.append(p, std::min<qsizetype>(2, end - p));
            p += std::min<qsizetype>(2, end - p);
        } else if (c == '%') { // a comment, to the end of its line
            const char *s = p;
            while (s < end && *s != '\n' && *s != '\r')
                ++s;
            out.append(p, s - p);
            p = s;
        } else if (c == 's' && end - p >= 7 && std::memcmp(p, "stream", 6) == 0 && (p == start || isWhite(p[-1])) &&
                   (p[6] == '\n' || p[6] == '\r')) {
            if (streamAt)
                *streamAt = p;
            if (withStream)
                out.append(p, end - p); // the stream's data and what closes the object
            return true;
        } else if (isDigit(c) && (p == start || isDelimiter(p[-1]))) {
            const char *s = p;
            while (s < end && isDigit(*s))
                ++s;
            // "N G R": a reference, when nothing but white space separates the three.
            const char *g = s, *r = nullptr;
            if (g < end && isWhite(*g)) {
                while (g < end && isWhite(*g))
                    ++g;
                const char *gEnd = g;
                while (gEnd < end && isDigit(*gEnd))
                    ++gEnd;
                const char *k = gEnd;
                while (k < end && isWhite(*k))
                    ++k;
                if (gEnd > g && k > gEnd && k < end && *k == 'R' && (k + 1 == end || isDelimiter(k[1])))
                    r = k;
            }
            if (r) {
                const int to = number(QByteArray(p, s - p).toInt());
                if (to <= 0)
                    return false;
                out += QByteArray::number(to) + " 0 R";
                p = r + 1;
            } else {
                out.append(p, s - p);
                p = s;
            }
        } else {
            out += c;
            ++p;
        }
    }
    return true;
}

// Adds entries right after the "<<" that opens an object's dictionary.
bool insertInDictionary(QByteArray &body, const QByteArray &entries)
{
    const qsizetype open = body.indexOf("<<");
    if (open < 0 || !body.left(open).trimmed().isEmpty())
        return false;
    body.insert(open + 2, entries);
    return true;
}

QByteArray objectText(const QByteArray &pdf, const SourceObject &o)
{
    return QByteArray::fromRawData(pdf.constData() + o.begin, o.end - o.begin);
}

QByteArray dictionaryText(const QByteArray &pdf, const SourceObject &o)
{
    return QByteArray::fromRawData(pdf.constData() + o.body, o.stream - o.body);
}

bool isPicture(const QByteArray &pdf, const SourceObject &o)
{
    return o.stream < o.end && dictionaryText(pdf, o).contains("/Subtype /Image");
}

using Objects = std::unordered_map<int, SourceObject *>;

// What a picture is, whatever its number: its text with, for each reference, what it refers
// to (the length of its data, its mask: another picture). False for a picture that refers to
// anything else, which is then not shared.
bool pictureKey(const QByteArray &pdf, const Objects &objects, const SourceObject &o, int depth, QByteArray &key)
{
    if (isPicture(pdf, o)) {
        if (depth > 2)
            return false;
        QByteArray text;
        if (!renumbered(pdf.constData() + o.body, pdf.constData() + o.end, [](int) { return 1; }, text))
            return false;
        key += text;
        for (int r : o.refs) {
            const auto it = objects.find(r);
            key += '{';
            if (it == objects.end() || !pictureKey(pdf, objects, *it->second, depth + 1, key))
                return false;
            key += '}';
        }
        return true;
    }
    const QByteArray value = objectText(pdf, o).mid(o.body - o.begin).trimmed();
    if (!value.endsWith("endobj"))
        return false;
    const QByteArray number = value.chopped(6).trimmed();
    if (number.isEmpty() || !std::all_of(number.begin(), number.end(), isDigit))
        return false;
    key += number;
    return true;
}

} // namespace

PdfJoin::PdfJoin(QByteArray infoEntries) : m_infoEntries(std::move(infoEntries)) {}

bool PdfJoin::append(const QByteArray &pdf, QString *error)
{
    QString why;
    Source src;
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = QStringLiteral("documento PDF non riconosciuto (%1)").arg(reason);
        return false;
    };
    if (!readSource(pdf, src, why))
        return fail(why);
    Objects objects;
    std::unordered_map<int, std::vector<int>> referrers;
    for (SourceObject &o : src.objects) {
        objects[o.number] = &o;
        QByteArray scratch;
        const char *streamAt = nullptr;
        if (!renumbered(pdf.constData() + o.body, pdf.constData() + o.end, [&](int n) { return o.refs.push_back(n), n; }, scratch,
                        &streamAt, false))
            return fail(QStringLiteral("oggetto %1 illeggibile").arg(o.number));
        o.stream = streamAt - pdf.constData();
        for (int r : o.refs)
            referrers[r].push_back(o.number);
    }
    const auto find = [&](int number) -> const SourceObject * {
        const auto it = objects.find(number);
        return it == objects.end() ? nullptr : it->second;
    };
    const bool first = m_branches.empty();
    const SourceObject *catalog = find(src.root);
    if (!catalog)
        return fail(QStringLiteral("catalogo mancante"));
    const int tree = refIn(dictionaryText(pdf, *catalog), "Pages");
    const SourceObject *treeObject = find(tree);
    if (!treeObject)
        return fail(QStringLiteral("albero delle pagine mancante"));
    const QByteArray treeText = dictionaryText(pdf, *treeObject);
    static const QRegularExpression countRe(QStringLiteral("/Count\\s+(\\d+)"));
    const auto count = countRe.match(QLatin1String(treeText));
    if (!treeText.contains("/Type /Pages") || !count.hasMatch())
        return fail(QStringLiteral("albero delle pagine non valido"));

    // A picture already in the joined document (the same one on pages of several runs) is not
    // written again: what refers to it refers to the first, and what only it referred to (the
    // length of its data, its mask) is left out too.
    std::unordered_map<int, int> number; // the new numbers
    std::unordered_map<int, bool> left;  // objects left out
    std::vector<std::pair<QByteArray, int>> newPictures;
    for (const SourceObject &o : src.objects) {
        QByteArray key;
        if (!isPicture(pdf, o) || !pictureKey(pdf, objects, o, 0, key))
            continue;
        const QByteArray digest = QCryptographicHash::hash(key, QCryptographicHash::Sha256);
        const auto known = m_pictures.constFind(digest);
        if (known == m_pictures.cend()) {
            newPictures.emplace_back(digest, o.number);
            continue;
        }
        number[o.number] = *known;
        left[o.number] = true;
    }
    for (bool more = !left.empty(); more;) {
        more = false;
        for (const SourceObject &o : src.objects) {
            if (left.count(o.number) || o.number == src.root || o.number == src.info)
                continue;
            const std::vector<int> &by = referrers[o.number];
            if (!by.empty() && std::all_of(by.begin(), by.end(), [&](int r) { return left.count(r) > 0; }))
                more = left[o.number] = true;
        }
    }

    // The catalog and the information dictionary of the first document become the joined
    // document's; the others' are dropped and what points to them points to those.
    int next = int(m_offsets.size());
    for (const SourceObject &o : src.objects) {
        if (o.number == src.root)
            number[o.number] = CatalogObject;
        else if (o.number == src.info)
            number[o.number] = InfoObject;
        else if (!left.count(o.number))
            number[o.number] = next++;
    }
    const auto lookUp = [&](int n) {
        const auto it = number.find(n);
        return it == number.end() ? 0 : it->second;
    };

    QByteArray out;
    out.reserve(pdf.size() + 1024);
    std::vector<std::pair<int, qsizetype>> written; // number, offset in out
    if (first)
        out = pdf.left(src.objects.front().begin); // the header: version and binary marker
    for (const SourceObject &o : src.objects) {
        const int to = lookUp(o.number);
        if (left.count(o.number) || (!first && (to == CatalogObject || to == InfoObject)))
            continue;
        QByteArray body;
        if (!renumbered(pdf.constData() + o.body, pdf.constData() + o.end, lookUp, body))
            return fail(QStringLiteral("oggetto %1 illeggibile").arg(o.number));
        if (to == CatalogObject) {
            static const QRegularExpression pagesRe(QStringLiteral("/Pages\\s+\\d+\\s+0\\s+R"));
            QString text = QString::fromLatin1(body);
            text.replace(pagesRe, QStringLiteral("/Pages %1 0 R").arg(PagesObject));
            body = text.toLatin1();
        } else if (to == InfoObject && !insertInDictionary(body, m_infoEntries)) {
            return fail(QStringLiteral("informazioni del documento non valide"));
        } else if (o.number == tree && !insertInDictionary(body, QByteArray("\n/Parent ") + QByteArray::number(PagesObject) + " 0 R")) {
            return fail(QStringLiteral("albero delle pagine non valido"));
        }
        written.emplace_back(to, out.size());
        out += QByteArray::number(to) + " 0 obj" + body;
    }

    const qsizetype base = m_out.size();
    m_out += out;
    m_offsets.resize(size_t(next), -1);
    for (const auto &[n, offset] : written)
        m_offsets[size_t(n)] = base + offset;
    for (const auto &[digest, n] : newPictures)
        m_pictures.insert(digest, lookUp(n));
    m_branches.push_back(lookUp(tree));
    m_pages += count.captured(1).toInt();
    return true;
}

void PdfJoin::writeObject(int number, const QByteArray &body)
{
    m_offsets[size_t(number)] = m_out.size();
    m_out += QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n";
}

QByteArray PdfJoin::finish()
{
    if (m_branches.empty())
        return {};
    if (m_offsets[InfoObject] < 0)
        writeObject(InfoObject, "<<" + m_infoEntries + "\n>>");
    QByteArray kids;
    for (int b : m_branches)
        kids += QByteArray::number(b) + " 0 R\n";
    writeObject(PagesObject, "<<\n/Type /Pages\n/Kids\n[\n" + kids + "]\n/Count " + QByteArray::number(m_pages) + "\n>>");
    const qsizetype xref = m_out.size();
    m_out += "xref\n0 " + QByteArray::number(qsizetype(m_offsets.size())) + "\n0000000000 65535 f \n";
    for (size_t n = 1; n < m_offsets.size(); ++n) {
        // Every number is given to an object written; a hole would be a free entry.
        m_out += m_offsets[n] < 0 ? QByteArray("0000000000 00000 f \n")
                                  : QByteArray::number(m_offsets[n]).rightJustified(10, '0') + " 00000 n \n";
    }
    m_out += "trailer\n<<\n/Size " + QByteArray::number(qsizetype(m_offsets.size())) + "\n/Info " + QByteArray::number(InfoObject) +
             " 0 R\n/Root " + QByteArray::number(CatalogObject) + " 0 R\n>>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    m_offsets = {0, -1, -1, -1};
    m_branches.clear();
    m_pictures.clear();
    m_pages = 0;
    return std::exchange(m_out, {});
}
