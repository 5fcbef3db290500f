/*
 * Parses expression texts into a tree and works the tree out against a context that supplies
 * fields, variables, aggregates and further functions. The parser goes down one level of binding
 * at a time, from comparison through sum, product and sign to the single value, and throws
 * ExprError at the first mistake. evaluate then walks the finished tree from the top. Values are
 * variants told apart by their index, and the formatting functions write dates and numbers by a
 * pattern. Depth is bounded while parsing, because parsing and evaluation both recurse.
 */
#include "reports/Expression.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

class Parser {
public:
    explicit Parser(const QString &text) : m_s(text) {}

    // Text left over after a complete expression is an error: "1 2" fails at the "2" instead of
    // giving 1.
    ExprPtr parseAll()
    {
        ExprPtr e = comparison();
        skipBlanks();
        if (m_pos < m_s.size())
            fail(QStringLiteral("testo inatteso \"%1\"").arg(m_s.mid(m_pos, 12)));
        return e;
    }

private:
    [[noreturn]] void fail(const QString &message) const { throw ExprError{message, m_pos}; }

    [[noreturn]] void tooDeep() const
    {
        fail(QStringLiteral("espressione annidata oltre %1 livelli").arg(MaxExpressionDepth));
    }

    // Counts the parser's own nesting (brackets and signs make no node of their own).
    class Nesting {
    public:
        explicit Nesting(Parser &p) : m_p(p)
        {
            if (++m_p.m_nesting > MaxExpressionDepth)
                m_p.tooDeep();
        }
        ~Nesting() { --m_p.m_nesting; }
        Nesting(const Nesting &) = delete;
        Nesting &operator=(const Nesting &) = delete;

    private:
        Parser &m_p;
    };

    // A node over its arguments, as high as the highest of them and one more.
    ExprPtr node(ExprPtr e) const
    {
        // A long chain such as 1+1+1 does not nest the parser but makes the tree one level higher
        // per sign. Checking the height bounds that, and with it the recursion of evaluate.
        for (const auto &a : e->args)
            e->height = std::max(e->height, a->height + 1);
        if (e->height > MaxExpressionDepth)
            tooDeep();
        return e;
    }

    void skipBlanks()
    {
        while (m_pos < m_s.size() && m_s[m_pos].isSpace())
            ++m_pos;
    }

    bool accept(QStringView token)
    {
        skipBlanks();
        if (QStringView(m_s).mid(m_pos).startsWith(token)) {
            m_pos += int(token.size());
            return true;
        }
        return false;
    }

    ExprPtr binary(QString op, ExprPtr a, ExprPtr b) const
    {
        auto e = std::make_unique<Expr>();
        e->kind = Expr::Kind::Binary;
        e->op = std::move(op);
        e->args.push_back(std::move(a));
        e->args.push_back(std::move(b));
        return node(std::move(e));
    }

    ExprPtr comparison()
    {
        // Brackets and call arguments come back to this level, so counting here catches their
        // nesting.
        const Nesting nesting(*this);
        ExprPtr left = additive();
        // Two-character signs are tried first: with "<" ahead of "<=", "a<=b" would leave a stray
        // "=". One comparison is taken per level, so "a<b<c" fails unless bracketed.
        for (const char16_t *op : {u"<>", u"<=", u">=", u"=", u"<", u">"}) {
            if (accept(op))
                return binary(QString::fromUtf16(op), std::move(left), additive());
        }
        return left;
    }

    ExprPtr additive()
    {
        // The loop puts what was read so far on the left: 10-3-2 is (10-3)-2 = 5.
        ExprPtr left = multiplicative();
        for (;;) {
            if (accept(u"+"))
                left = binary(QStringLiteral("+"), std::move(left), multiplicative());
            else if (accept(u"-"))
                left = binary(QStringLiteral("-"), std::move(left), multiplicative());
            else
                return left;
        }
    }

    ExprPtr multiplicative()
    {
        // Products are read below sums, so 2+3*4 is 14; among themselves they group from the left,
        // so 8/4/2 is 1.
        ExprPtr left = unary();
        for (;;) {
            if (accept(u"*"))
                left = binary(QStringLiteral("*"), std::move(left), unary());
            else if (accept(u"/"))
                left = binary(QStringLiteral("/"), std::move(left), unary());
            else
                return left;
        }
    }

    ExprPtr unary()
    {
        // The sign binds closer than a product: -2*3 is (-2)*3. Each further sign, as in "--5",
        // recurses and is counted.
        if (accept(u"-")) {
            const Nesting nesting(*this);
            auto e = std::make_unique<Expr>();
            e->kind = Expr::Kind::Negate;
            e->args.push_back(unary());
            return node(std::move(e));
        }
        return primary();
    }

    static bool identChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'#'; }

    QString identifier()
    {
        skipBlanks();
        const int start = m_pos;
        while (m_pos < m_s.size() && identChar(m_s[m_pos]))
            ++m_pos;
        if (start == m_pos)
            fail(QStringLiteral("manca un nome"));
        return m_s.mid(start, m_pos - start);
    }

    QString quoted(QChar quote)
    {
        // On entry m_pos stands on the opening quote. There is no escape, so a text cannot contain
        // its own quote character.
        const int start = ++m_pos;
        while (m_pos < m_s.size() && m_s[m_pos] != quote)
            ++m_pos;
        if (m_pos >= m_s.size())
            fail(QStringLiteral("virgolette non chiuse"));
        return m_s.mid(start, m_pos++ - start);
    }

    ExprPtr primary()
    {
        skipBlanks();
        if (m_pos >= m_s.size())
            fail(QStringLiteral("espressione incompleta"));
        const QChar c = m_s[m_pos];
        auto e = std::make_unique<Expr>();
        if (c == u'(') {
            ++m_pos;
            e = comparison();
            if (!accept(u")"))
                fail(QStringLiteral("manca \")\""));
            return e;
        }
        if (c == u'\'') {
            e->literal = quoted(u'\'');
            return e;
        }
        if (c.isDigit())
            return number();
        const QString name = identifier();
        if (accept(u"(")) {
            e->kind = Expr::Kind::Call;
            // Upper case makes function names case-blind and matches the capitals evaluate
            // compares with, so "if(...)" works as IF.
            e->name = name.toUpper();
            if (!accept(u")")) {
                do {
                    e->args.push_back(comparison());
                } while (accept(u","));
                if (!accept(u")"))
                    fail(QStringLiteral("manca \")\""));
            }
            return node(std::move(e));
        }
        if (accept(u".")) {
            skipBlanks();
            e->kind = Expr::Kind::Field;
            e->dataset = name;
            // A field name keeps its case here, and quotes allow characters that identChar
            // refuses, such as a blank: Rows."Full name".
            e->name = m_pos < m_s.size() && m_s[m_pos] == u'"' ? quoted(u'"') : identifier();
            return e;
        }
        e->kind = Expr::Kind::Variable;
        e->name = name.toUpper();
        return e;
    }

    ExprPtr number()
    {
        const int start = m_pos;
        while (m_pos < m_s.size() && (m_s[m_pos].isDigit() || m_s[m_pos] == u'.'))
            ++m_pos;
        const QString t = m_s.mid(start, m_pos - start);
        auto e = std::make_unique<Expr>();
        bool ok = false;
        // A dot makes a double, anything else a 64-bit integer. "1.2.3" is taken whole and
        // refused, as is a whole number beyond 64 bits.
        if (t.contains(u'.'))
            e->literal = t.toDouble(&ok);
        else
            e->literal = int64_t(t.toLongLong(&ok));
        if (!ok)
            fail(QStringLiteral("numero non valido \"%1\"").arg(t));
        return e;
    }

    // Held by reference: the text has to outlive the parser.
    const QString &m_s;
    int m_pos = 0;
    int m_nesting = 0;
};

// The index is the place in the variant: 1 holds int, 2 holds int64_t. Ask this before integer(),
// whose std::get throws on other kinds.
bool isInteger(const FieldValue &v) { return v.index() == 1 || v.index() == 2; }
int64_t integer(const FieldValue &v) { return v.index() == 1 ? std::get<int>(v) : std::get<int64_t>(v); }

FieldValue arithmetic(const QString &op, const FieldValue &a, const FieldValue &b)
{
    // An empty value is neutral beside a number, so empty + 5 is 5. Otherwise both sides are
    // joined as text: "Km " + 5 gives "Km 5".
    if (op == u"+" && !(fieldValueIsNumber(a) && fieldValueIsNumber(b))) {
        if (a.index() == 0 && fieldValueIsNumber(b))
            return b;
        if (b.index() == 0 && fieldValueIsNumber(a))
            return a;
        return fieldValueText(a) + fieldValueText(b);
    }
    // Division goes through double even for whole numbers, so 7/2 is 3.5; a zero divisor gives an
    // empty value instead of infinity.
    if (op == u"/") {
        const double d = fieldValueNumber(b);
        return d == 0 ? FieldValue() : FieldValue(fieldValueNumber(a) / d);
    }
    // Whole numbers stay exact in 64 bits. On overflow the sum is done again in double below,
    // which keeps the size but can lose the last digits.
    if (isInteger(a) && isInteger(b)) {
        const int64_t x = integer(a), y = integer(b);
        int64_t r = 0;
        const bool overflow = op == u"+"   ? __builtin_add_overflow(x, y, &r)
                              : op == u"-" ? __builtin_sub_overflow(x, y, &r)
                                           : __builtin_mul_overflow(x, y, &r);
        if (!overflow)
            return r;
    }
    const double x = fieldValueNumber(a), y = fieldValueNumber(b);
    return op == u"+" ? x + y : op == u"-" ? x - y : x * y;
}

bool comparisonResult(const QString &op, int c)
{
    if (op == u"=") return c == 0;
    if (op == u"<>") return c != 0;
    if (op == u"<") return c < 0;
    if (op == u"<=") return c <= 0;
    if (op == u">") return c > 0;
    return c >= 0;
}

QString formatDate(TDateTime t, const QString &pattern)
{
    if (t.isZero())
        return QString();
    // The order matters: with "yy" ahead of "yyyy", 2024 would print as "2424". Months are "mm"
    // and minutes "nn".
    static const std::pair<const char *, int> tokens[] = {{"yyyy", 0}, {"yy", 1}, {"mm", 2}, {"dd", 3},
                                                          {"hh", 4},   {"nn", 5}, {"ss", 6}};
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QChar(u'0')); };
    QString out;
    int i = 0;
    while (i < pattern.size()) {
        bool matched = false;
        for (const auto &[tok, id] : tokens) {
            const QLatin1String token(tok);
            if (QStringView(pattern).mid(i).startsWith(token, Qt::CaseInsensitive)) {
                switch (id) {
                case 0: out += QStringLiteral("%1").arg(t.year(), 4, 10, QChar(u'0')); break;
                case 1: out += two(t.year() % 100); break;
                case 2: out += two(t.month()); break;
                case 3: out += two(t.day()); break;
                case 4: out += two(t.hour()); break;
                case 5: out += two(t.minute()); break;
                default: out += two(t.second()); break;
                }
                i += int(token.size());
                matched = true;
                break;
            }
        }
        if (!matched)
            out += pattern[i++];
    }
    return out;
}

QString formatNumber(double v, const QString &pattern)
{
    const auto [before, body, after] = splitNumberPattern(pattern);
    const int dot = body.indexOf(u'.');
    // The pattern has "." for decimals and "," for grouping, the output the other way round:
    // 1234.5 with "#,##0.00" gets two decimals and gives "1.234,50".
    const int decimals = dot < 0 ? 0 : int(body.size()) - dot - 1;
    QString digits = QString::number(std::fabs(v), 'f', decimals);
    QString intPart = digits.section(u'.', 0, 0), frac = digits.section(u'.', 1);
    if (body.contains(u',')) {
        // Going from the right keeps the places still to come unshifted: 1234567 takes a point at
        // 4, then at 1, and becomes "1.234.567".
        for (int k = int(intPart.size()) - 3; k > 0; k -= 3)
            intPart.insert(k, u'.');
    }
    // The rounded digits decide, not the value: -0.001 with "0.00" prints "0,00" without a minus.
    const bool negative = v < 0 && digits.contains(QRegularExpression(QStringLiteral("[1-9]")));
    QString out = (negative ? QStringLiteral("-") : QString()) + intPart;
    if (decimals > 0)
        out += u',' + frac;
    return before + out + after;
}

} // namespace

// "Km #,##0 tot" splits into "Km ", "#,##0" and " tot". Only the first run of placeholders counts.
// Without one the whole pattern lands in the first part, and formatNumber writes the number,
// rounded to a whole, after it.
NumberPattern splitNumberPattern(const QString &pattern)
{
    const auto isPlaceholder = [](QChar c) { return c == u'0' || c == u'#' || c == u'.' || c == u','; };
    qsizetype first = 0;
    while (first < pattern.size() && !isPlaceholder(pattern[first]))
        ++first;
    qsizetype last = first;
    while (last < pattern.size() && isPlaceholder(pattern[last]))
        ++last;
    return {pattern.left(first), pattern.mid(first, last - first), pattern.mid(last)};
}

ExprPtr parseExpression(const QString &text)
{
    Parser p(text);
    return p.parseAll();
}

bool isAggregateName(const QString &n)
{
    return n == u"SUM" || n == u"COUNT" || n == u"MIN" || n == u"MAX" || n == u"AVG";
}

bool fieldValueHolds(const FieldValue &v)
{
    switch (v.index()) {
    case 0: return false;
    // A text holds when it is not empty, so the text "0" is true while the number 0 is false.
    case 4: return !std::get<QString>(v).isEmpty();
    case 5: return !std::get<TDateTime>(v).isZero();
    case 7: return !std::get<QByteArray>(v).isEmpty();
    default: return fieldValueNumber(v) != 0;
    }
}

FieldValue evaluate(const Expr &e, ExprContext &ctx)
{
    switch (e.kind) {
    case Expr::Kind::Literal: return e.literal;
    case Expr::Kind::Field: return ctx.field(e.dataset, e.name);
    case Expr::Kind::Variable: return ctx.variable(e.name);
    case Expr::Kind::Negate: {
        const FieldValue v = evaluate(*e.args[0], ctx);
        // The smallest 64-bit number has no positive counterpart in 64 bits, so it is negated as a
        // double below.
        if (isInteger(v) && integer(v) != std::numeric_limits<int64_t>::min())
            return -integer(v);
        return -fieldValueNumber(v);
    }
    case Expr::Kind::Binary: {
        const FieldValue a = evaluate(*e.args[0], ctx), b = evaluate(*e.args[1], ctx);
        if (e.op.size() == 1 && QStringLiteral("+-*/").contains(e.op))
            return arithmetic(e.op, a, b);
        return comparisonResult(e.op, compareFieldValues(a, b));
    }
    case Expr::Kind::Call: {
        // An aggregate with a number is answered by the context; its arguments are not worked out
        // here.
        if (e.aggregate >= 0)
            return ctx.aggregate(e.aggregate);
        // Only the chosen branch is worked out, so the other makes no calls to the context. With
        // another count of arguments IF goes on to ctx.call.
        if (e.name == u"IF" && e.args.size() == 3) {
            return evaluate(*e.args[fieldValueHolds(evaluate(*e.args[0], ctx)) ? 1 : 2], ctx);
        }
        std::vector<FieldValue> args;
        args.reserve(e.args.size());
        for (const auto &a : e.args)
            args.push_back(evaluate(*a, ctx));
        if (e.name == u"FORMAT" && args.size() == 2)
            return formatFieldValue(args[0], fieldValueText(args[1]));
        return ctx.call(e.name, args);
    }
    }
    return {};
}

QString formatFieldValue(const FieldValue &v, const QString &pattern)
{
    if (pattern.isEmpty())
        return fieldValueText(v);
    // Only dates and numbers follow the pattern; other values come out as their plain text.
    if (v.index() == 5)
        return formatDate(std::get<TDateTime>(v), pattern);
    if (fieldValueIsNumber(v))
        return formatNumber(fieldValueNumber(v), pattern);
    return fieldValueText(v);
}
