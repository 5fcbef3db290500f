/*
 * Keeps JSON objects as vectors sorted by key and turns value trees into indented text or Qt's
 * JSON types. Writer walks a tree recursively and collects text in out, which goes to a FILE in
 * pieces when a sink is set. A streamed value gets a WriterStream that appends to the same Writer,
 * so both must lay out brackets, separators and indents alike. The caller of a nested value has
 * already written whatever precedes it on its line.
 */
#include "core/JsonOut.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_set>

namespace {

bool keyLess(const JsonObject::Member &m, std::string_view key) { return m.first.view() < key; }

} // namespace

JsonKey::JsonKey(const std::string &built)
{
    // Node-based: the kept names never move.
    static std::unordered_set<std::string> kept;
    // The set is shared by all threads and nothing is removed from it, so it grows with the number
    // of distinct names built.
    static std::mutex guard;
    const std::lock_guard<std::mutex> lock(guard);
    k = *kept.insert(built).first;
}

// Goes through insert, so members may be listed in any order and the last of two equal keys wins.
JsonObject::JsonObject(std::initializer_list<Member> members)
{
    members_.reserve(members.size());
    for (const Member &m : members)
        insert(m.first, m.second);
}

// Keeps members_ sorted by key without duplicates, which the binary searches in value and contains
// rely on. Inserting b, a, b appends the first b, places a before it, and then replaces the value
// of b.
void JsonObject::insert(JsonKey key, JsonValue value)
{
    // Members often arrive in sorted order: look at the end first.
    if (members_.empty() || members_.back().first.view() < key.view()) {
        members_.emplace_back(key, std::move(value));
        return;
    }
    auto at = std::lower_bound(members_.begin(), members_.end(), key.view(), keyLess);
    if (at != members_.end() && at->first.view() == key.view())
        at->second = std::move(value);
    else
        members_.emplace(at, key, std::move(value));
}

const JsonValue &JsonObject::value(std::string_view key) const
{
    // One shared default value for every missing key, so that a reference can be returned; use
    // contains to tell a missing key from a stored one.
    static const JsonValue none;
    auto at = std::lower_bound(members_.begin(), members_.end(), key, keyLess);
    return at != members_.end() && at->first.view() == key ? at->second : none;
}

bool JsonObject::contains(std::string_view key) const
{
    auto at = std::lower_bound(members_.begin(), members_.end(), key, keyLess);
    return at != members_.end() && at->first.view() == key;
}

namespace {

class Writer;

// The stream of a streamed value: containers opened by it, each with its members' indent and
// whether an item was written yet (the separator goes before the next item, the line end
// before the closing bracket, as Writer writes them).
class WriterStream final : public JsonStream {
public:
    WriterStream(Writer &w, int indent) : m_w(w), m_indent(indent) {}
    void beginObject() override { open('{', true); }
    void beginArray() override { open('[', false); }
    void end() override;
    void key(std::string_view name) override;
    void value(int64_t v) override;
    void value(std::string_view text) override;
    void value(const JsonValue &v) override;

private:
    struct Level {
        // The indent of the members, one deeper than that of the brackets.
        int indent;
        bool object;
        bool first = true;
    };
    void open(char bracket, bool object);
    // Before a value: in an array the separator and the indent (in an object key() did it).
    int place();
    Writer &m_w;
    int m_indent;
    std::vector<Level> m_levels;
};

class Writer {
public:
    std::string out;
    FILE *sink = nullptr; // when set, the text goes out in pieces of about this size
    static constexpr size_t Piece = 64 * 1024;

    // Clears out even without a sink, which would lose the text, so array and place test sink
    // before calling.
    void flush()
    {
        if (sink && !out.empty())
            fwrite(out.data(), 1, out.size(), sink);
        out.clear();
    }

    // indent is the level of the line the opening bracket stands on; members go one deeper. An
    // empty object still takes two lines, with the closing bracket on the second.
    void object(const JsonObject &o, int indent)
    {
        out += "{\n";
        const auto &members = o.members();
        for (size_t i = 0; i < members.size(); ++i) {
            spaces(indent + 1);
            string(members[i].first.view());
            out += ": ";
            value(members[i].second, indent + 1);
            out += i + 1 < members.size() ? ",\n" : "\n";
        }
        spaces(indent);
        out += '}';
    }

    void array(const JsonArray &a, int indent)
    {
        out += "[\n";
        const auto &items = a.items();
        for (size_t i = 0; i < items.size(); ++i) {
            spaces(indent + 1);
            value(items[i], indent + 1);
            out += i + 1 < items.size() ? ",\n" : "\n";
            // Written text is not looked at again, so out can be emptied between any two items
            // without changing the layout.
            if (sink && out.size() >= Piece)
                flush();
        }
        spaces(indent);
        out += ']';
    }

    void value(const JsonValue &v, int indent)
    {
        // The case numbers are positions in JsonValue::Data, so reordering its alternatives means
        // changing them here and in toQJson.
        const JsonValue::Data &d = v.data();
        switch (d.index()) {
        case 0: out += "null"; break;
        case 1: out += std::get<bool>(d) ? "true" : "false"; break;
        case 2: number(std::get<int64_t>(d)); break;
        case 3: {
            // Qt's shortest round-trip form; JSON has no infinities or NaN.
            const double x = std::get<double>(d);
            if (std::isfinite(x))
                out += QByteArray::number(x, 'g', QLocale::FloatingPointShortest).toStdString();
            else
                out += "null";
            break;
        }
        case 4: string(std::get<std::string>(d)); break;
        case 5: array(*std::get<JsonValue::Array>(d), indent); break;
        case 6: object(*std::get<JsonValue::Object>(d), indent); break;
        // The maker runs at the moment its value is written, and again for each further writing.
        case 7: value((*std::get<JsonValue::Maker>(d))(), indent); break;
        case 8: {
            WriterStream stream(*this, indent);
            (*std::get<JsonValue::Streamer>(d))(stream);
            break;
        }
        }
    }

    void number(int64_t v)
    {
        // The longest int64_t, the minimum, takes 20 characters. to_chars adds no terminating
        // zero, so r.ptr marks the end.
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        out.append(buf, r.ptr);
    }

    void spaces(int indent) { out.append(size_t(4 * indent), ' '); }

    // Whether one of the 8 bytes at p is a control character, '"' or '\\'.
    static bool anyEscaped8(const char *p)
    {
        uint64_t w;
        std::memcpy(&w, p, 8);
        constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
        const auto zeroByte = [](uint64_t x) { return (x - ones) & ~x & highs; };
        // Subtracting 0x20 sets the top bit of a smaller byte: 0x1f becomes 0xff, while a space
        // becomes 0. Masking with ~w leaves out bytes from 0x80 up, so UTF-8 text is not flagged.
        // A borrow can mark a neighbour wrongly, but only when a real match caused it, so the yes
        // or no for the whole word holds.
        const uint64_t control = (w - ones * 0x20) & ~w & highs; // a byte below 0x20
        return (control | zeroByte(w ^ (ones * '"')) | zeroByte(w ^ (ones * '\\'))) != 0;
    }

    // Qt's escapes: the two-letter ones where JSON has them, \u00xx for other controls,
    // everything else (UTF-8 included) as it stands.
    void string(std::string_view s)
    {
        static const char hex[] = "0123456789abcdef";
        static constexpr auto escaped = [] {
            std::array<bool, 256> t{};
            for (int c = 0; c < 0x20; ++c)
                t[c] = true;
            t['"'] = t['\\'] = true;
            return t;
        }();
        out += '"';
        // Start of the run not yet copied. For a"b the quote at 1 copies a, writes the escape and
        // sets plain to 2; the append after the loop copies b.
        size_t plain = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            // Eight plain bytes at a time: most text has nothing to escape.
            while (i + 8 <= s.size() && !anyEscaped8(s.data() + i))
                i += 8;
            // The eight-byte steps can land exactly on the end, where s[i] must not be read.
            if (i >= s.size())
                break;
            const unsigned char c = static_cast<unsigned char>(s[i]);
            if (!escaped[c])
                continue;
            out.append(s.data() + plain, i - plain);
            plain = i + 1;
            out += '\\';
            switch (c) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '\b': out += 'b'; break;
            case '\f': out += 'f'; break;
            case '\n': out += 'n'; break;
            case '\r': out += 'r'; break;
            case '\t': out += 't'; break;
            default:
                // The backslash is already out: 0x1b adds u00, 1 and b.
                out += "u00";
                out += hex[c >> 4];
                out += hex[c & 0xf];
            }
        }
        out.append(s.data() + plain, s.size() - plain);
        out += '"';
    }
};

// A top-level container starts where the Writer stands, with no separator or indent. With m_indent
// 1 the members go to level 2, and end puts the closing bracket back at 1.
void WriterStream::open(char bracket, bool object)
{
    const int at = m_levels.empty() ? m_indent : place();
    m_w.out += bracket;
    m_w.out += '\n';
    m_levels.push_back({at + 1, object});
}

int WriterStream::place()
{
    Level &l = m_levels.back();
    // key has already written the separator, the indent and the name, so the value follows on the
    // same line.
    if (l.object)
        return l.indent;
    m_w.out += l.first ? "" : ",\n";
    l.first = false;
    if (m_w.sink && m_w.out.size() >= Writer::Piece)
        m_w.flush();
    m_w.spaces(l.indent);
    return l.indent;
}

// Needs an open container. If first is still true nothing was written inside, and the line end
// from open is enough.
void WriterStream::end()
{
    const Level l = m_levels.back();
    m_levels.pop_back();
    if (!l.first)
        m_w.out += '\n';
    m_w.spaces(l.indent - 1);
    m_w.out += l.object ? '}' : ']';
}

// Valid only directly inside an object, and one value or container must follow before the next key
// or end.
void WriterStream::key(std::string_view name)
{
    Level &l = m_levels.back();
    m_w.out += l.first ? "" : ",\n";
    l.first = false;
    m_w.spaces(l.indent);
    m_w.string(name);
    m_w.out += ": ";
}

void WriterStream::value(int64_t v)
{
    if (!m_levels.empty())
        place();
    m_w.number(v);
}

void WriterStream::value(std::string_view text)
{
    if (!m_levels.empty())
        place();
    m_w.string(text);
}

void WriterStream::value(const JsonValue &v)
{
    // Nested containers in v are laid out from the level of the line they start on.
    const int at = m_levels.empty() ? m_indent : place();
    m_w.value(v, at);
}

} // namespace

std::string toJsonText(const JsonObject &o)
{
    Writer w;
    w.object(o, 0);
    w.out += '\n';
    // out is a member of w, so without std::move the return would copy the whole text.
    return std::move(w.out);
}

void writeJsonText(const JsonObject &o, FILE *f)
{
    Writer w;
    w.sink = f;
    // Pieces are flushed after passing the Piece size, so the extra room spares a reallocation for
    // small overshoots.
    w.out.reserve(Writer::Piece + 4096);
    w.object(o, 0);
    w.out += '\n';
    // Sends the last, partial piece to f, which stays open and may still hold it in its own
    // buffer.
    w.flush();
}

QJsonValue toQJson(const JsonValue &v)
{
    const JsonValue::Data &d = v.data();
    switch (d.index()) {
    case 1: return std::get<bool>(d);
    case 2: return qint64(std::get<int64_t>(d));
    case 3: return std::get<double>(d);
    case 4: return QString::fromStdString(std::get<std::string>(d));
    case 5: {
        QJsonArray a;
        for (const JsonValue &item : std::get<JsonValue::Array>(d)->items())
            a.append(toQJson(item));
        return a;
    }
    case 6: return toQJson(*std::get<JsonValue::Object>(d));
    case 7: return toQJson((*std::get<JsonValue::Maker>(d))());
    case 8: {
        // Through its text: a streamed value exists only as text.
        Writer w;
        // No sink is set, so the whole text stays in w.out for parsing.
        WriterStream stream(w, 0);
        (*std::get<JsonValue::Streamer>(d))(stream);
        // The brackets make a document of a lone number or string too; at(0) takes the value out
        // again.
        const QByteArray text = "[" + QByteArray::fromStdString(w.out) + "]";
        return QJsonDocument::fromJson(text).array().at(0);
    }
    default: return QJsonValue::Null;
    }
}

QJsonObject toQJson(const JsonObject &o)
{
    QJsonObject q;
    // The length is passed along because a string_view need not end in a zero byte.
    for (const JsonObject::Member &m : o.members())
        q.insert(QString::fromUtf8(m.first.view().data(), qsizetype(m.first.view().size())), toQJson(m.second));
    return q;
}
