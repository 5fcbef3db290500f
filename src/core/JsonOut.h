#pragma once
// A small JSON value for output: built once, written once. Building and writing a card's
// dump through QJsonObject cost far more than decoding the card, so the dumps use this
// instead. The text written is the same as QJsonDocument's indented form: keys in sorted
// order, four spaces of indent, integers in full, Qt's escapes, UTF-8.

#include <QString>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

class QJsonObject;
class QJsonValue;
class JsonValue;
class JsonArray;
class JsonObject;

// Containers are shared once they are wrapped in a value, so that nesting an object in
// another costs a reference, not a copy; a wrapped container is never changed again.
//
// A made value (made()) is built only when it is written or converted, and dropped right
// after: a dump's big arrays then never stand in memory whole. What it is made from must
// outlive the value (a dump's made values refer to the decoded file, written before it goes).
//
// A streamed value (streamed()) is not built at all: when it is written, its function writes
// its text through a JsonStream, without a value, a string or an allocation per member. For the
// large repeated parts of a dump (a card's activity days). It cannot be turned into Qt's types.
class JsonStream;

class JsonValue {
public:
    using Array = std::shared_ptr<const JsonArray>;
    using Object = std::shared_ptr<const JsonObject>;
    using Maker = std::shared_ptr<const std::function<JsonValue()>>;
    using Streamer = std::shared_ptr<const std::function<void(JsonStream &)>>;
    using Data = std::variant<std::nullptr_t, bool, int64_t, double, std::string, Array, Object, Maker, Streamer>;

    JsonValue() : d(nullptr) {}
    JsonValue(std::nullptr_t) : d(nullptr) {}
    JsonValue(bool b) : d(b) {}
    template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    JsonValue(T i) : d(int64_t(i)) {}
    template <class T, std::enable_if_t<std::is_enum_v<T>, int> = 0>
    JsonValue(T e) : d(int64_t(e)) {}
    JsonValue(double v) : d(v) {}
    JsonValue(const char *s) : d(std::string(s)) {}
    JsonValue(std::string s) : d(std::move(s)) {}
    JsonValue(const QString &s) : d(s.toStdString()) {}
    JsonValue(JsonArray a);
    JsonValue(JsonObject o);

    static JsonValue made(std::function<JsonValue()> make)
    {
        JsonValue v;
        v.d = std::make_shared<const std::function<JsonValue()>>(std::move(make));
        return v;
    }

    static JsonValue streamed(std::function<void(JsonStream &)> write)
    {
        JsonValue v;
        v.d = std::make_shared<const std::function<void(JsonStream &)>>(std::move(write));
        return v;
    }

    bool isNull() const { return std::holds_alternative<std::nullptr_t>(d); }
    const Data &data() const { return d; }

private:
    Data d;
};

class JsonArray {
public:
    JsonArray() = default;
    JsonArray(std::initializer_list<JsonValue> items) : items_(items) {}

    void append(JsonValue v) { items_.push_back(std::move(v)); }
    void reserve(size_t n) { items_.reserve(n); }
    size_t size() const { return items_.size(); }
    const std::vector<JsonValue> &items() const { return items_; }

private:
    std::vector<JsonValue> items_;
};

// A member's name. Names are the program's own constants: a literal is kept by its address,
// a name built at run time (rare) is kept once for the program's life, so that the
// thousands of members of a dump cost no copy of their names.
class JsonKey {
public:
    JsonKey(const char *literal) : k(literal) {}
    JsonKey(const std::string &built);
    JsonKey(std::string_view built) : JsonKey(std::string(built)) {}
    operator std::string_view() const { return k; }
    std::string_view view() const { return k; }

private:
    std::string_view k;
};

// Members are kept sorted by key (byte order, which for our ASCII keys is Qt's order too);
// inserting an existing key replaces its value, as QJsonObject does.
class JsonObject {
public:
    using Member = std::pair<JsonKey, JsonValue>;

    JsonObject() = default;
    JsonObject(std::initializer_list<Member> members);

    void insert(JsonKey key, JsonValue value);
    // The member's value, or null when there is none.
    const JsonValue &value(std::string_view key) const;
    bool contains(std::string_view key) const;
    size_t size() const { return members_.size(); }
    const std::vector<Member> &members() const { return members_; }

private:
    std::vector<Member> members_;
};

inline JsonValue::JsonValue(JsonArray a) : d(std::make_shared<const JsonArray>(std::move(a))) {}
inline JsonValue::JsonValue(JsonObject o) : d(std::make_shared<const JsonObject>(std::move(o))) {}

// Writes one value's text in the form of the rest of the document. Members of an object are
// written in the order given, so the caller gives them sorted by name as a JsonObject keeps
// them; every begin has its end.
class JsonStream {
public:
    virtual ~JsonStream() = default;
    virtual void beginObject() = 0;
    virtual void beginArray() = 0;
    virtual void end() = 0;
    // Inside an object: the next member's name; its value follows.
    virtual void key(std::string_view name) = 0;
    virtual void value(int64_t v) = 0;
    virtual void value(std::string_view text) = 0;
    virtual void value(const JsonValue &v) = 0;
    // A member whose value is an integer.
    void member(std::string_view name, int64_t v) { key(name), value(v); }
};

// The indented text of a document whose top is an object, ending with a newline; byte for
// byte what QJsonDocument(toQJson(o)).toJson(QJsonDocument::Indented) gives.
std::string toJsonText(const JsonObject &o);
// The same text written to f as it is made, without holding all of it.
void writeJsonText(const JsonObject &o, FILE *f);

// For callers that want Qt's types (tests reading single fields).
QJsonObject toQJson(const JsonObject &o);
QJsonValue toQJson(const JsonValue &v);
