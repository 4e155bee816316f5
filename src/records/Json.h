#pragma once
// Strict typed JSON reading and ordered writing of the wire records.
//
// Each record describes its members once, in declaration order, with a static Members() that
// returns a tuple of Json::Field (a data member) and Json::Property (a getter and a setter, for
// bindable objects). Reading, writing and the hand-over of objects between threads are all
// driven by that one description; the kind of each member follows from its C++ type:
//   int / qint64 / double / bool     JSON numbers and literals; null or any other type fails
//   std::optional<QString>, QString  a JSON string; null is none (nullopt, or a null QString)
//   QDateTime                        an ISO 8601 string
//   std::optional<QList<E>>          a JSON array (null is none); elements never null
//   std::optional<QMap<QString, E>>  a JSON object keyed by text (null is none); values never null
//   std::optional<OrderedMap<E>>     the same, keeping the members' order
//   std::optional<R>, R              a nested record (a JSON object)
//   std::shared_ptr<O>               a bindable QObject record, or a QObject collection of them
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <vector>

namespace Velmora::ViewModel::Json {

// Every failure of reading or writing: bad JSON, a member of the wrong type, a value out of range,
// a setter that refused its value.
class JsonError : public std::runtime_error {
public:
    explicit JsonError(const QString& message);
    QString Message() const { return QString::fromUtf8(what()); }
};

// The parser of date-and-time texts that readings use: ISO 8601 dates with an optional time
// ('T' or a space between), seconds and fraction optional, '/' also accepted between the date
// parts. A text with "Z" or an offset is converted to local time; one without is local time. The
// result is in the device's time zone (Qt::TimeZone): Qt::LocalTime values re-check the zone file
// on every construction, which would cost more than reading a whole day reply.
std::optional<QDateTime> ParseDateTime(QStringView text);

// A QObject held by shared pointers: deleted on its own thread, later if the last owner lets go
// of it somewhere else.
template <class T, class... A>
std::shared_ptr<T> MakeObject(A&&... args)
{
    return std::shared_ptr<T>(new T(std::forward<A>(args)...), [](T* object) {
        if (object->thread() == QThread::currentThread())
            delete object;
        else
            object->deleteLater();
    });
}

// A dictionary keyed by text that keeps its keys in the order they were first inserted (a JSON
// object's member order); inserting a key again replaces its value in place. Iteration gives the
// values in that order; iterators also have key() and value().
template <class T>
class OrderedMap {
    using Entries = QList<std::pair<QString, T>>;

public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = qsizetype;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        explicit const_iterator(typename Entries::const_iterator it) : it_(it) {}
        const QString& key() const { return it_->first; }
        const T& value() const { return it_->second; }
        const T& operator*() const { return it_->second; }
        const T* operator->() const { return &it_->second; }
        const_iterator& operator++()
        {
            ++it_;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++it_;
            return before;
        }
        bool operator==(const const_iterator&) const = default;

    private:
        typename Entries::const_iterator it_;
    };

    OrderedMap() = default;
    OrderedMap(std::initializer_list<std::pair<QString, T>> entries)
    {
        for (const auto& [key, value] : entries)
            insert(key, value);
    }

    void insert(const QString& key, T value)
    {
        const auto found = index_.constFind(key);
        if (found != index_.cend()) {
            entries_[*found].second = std::move(value);
            return;
        }
        index_.insert(key, entries_.size());
        entries_.append({key, std::move(value)});
    }
    bool contains(const QString& key) const { return index_.contains(key); }
    // The value of the key, or `fallback` when there is none.
    T value(const QString& key, const T& fallback = T()) const
    {
        const auto found = index_.constFind(key);
        return found == index_.cend() ? fallback : entries_.at(*found).second;
    }
    // The value of the key; null when there is none.
    const T* find(const QString& key) const
    {
        const auto found = index_.constFind(key);
        return found == index_.cend() ? nullptr : &entries_.at(*found).second;
    }
    qsizetype size() const { return entries_.size(); }
    qsizetype count() const { return entries_.size(); }
    bool isEmpty() const { return entries_.isEmpty(); }
    QStringList keys() const
    {
        QStringList out;
        out.reserve(entries_.size());
        for (const auto& entry : entries_)
            out.append(entry.first);
        return out;
    }
    QList<T> values() const
    {
        QList<T> out;
        out.reserve(entries_.size());
        for (const auto& entry : entries_)
            out.append(entry.second);
        return out;
    }
    void clear()
    {
        entries_.clear();
        index_.clear();
    }

    const_iterator begin() const { return const_iterator(entries_.cbegin()); }
    const_iterator end() const { return const_iterator(entries_.cend()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    // Same keys in the same order with equal values.
    bool operator==(const OrderedMap& other) const { return entries_ == other.entries_; }

private:
    Entries entries_;
    QHash<QString, qsizetype> index_;
};

// ---------------------------------------------------------------------------------------------
// Member descriptions

template <class R, class T, std::size_t N>
struct FieldDesc {
    const char (&name)[N];
    T R::*member;
};

template <class R, class V, class G, class S, std::size_t N>
struct PropertyDesc {
    const char (&name)[N];
    G getter;
    S setter;
};

template <class R, class T, std::size_t N>
constexpr auto Field(const char (&name)[N], T R::*member)
{
    return FieldDesc<R, T, N>{name, member};
}

template <class R, class GR, class SA, std::size_t N>
constexpr auto Property(const char (&name)[N], GR (R::*getter)() const, void (R::*setter)(SA))
{
    using V = std::remove_cvref_t<GR>;
    return PropertyDesc<R, V, GR (R::*)() const, void (R::*)(SA), N>{name, getter, setter};
}

template <class T>
concept Described = requires
{
    T::Members();
};

template <class T>
concept ObjectRecord = Described<T> && std::is_base_of_v<QObject, T>;

template <class T>
concept PlainRecord = Described<T> && !std::is_base_of_v<QObject, T>;

// A QObject list of shared elements (observable collections): Element, Append, Items.
template <class T>
concept ObjectCollection = std::is_base_of_v<QObject, T> && requires(T& c, const T& cc)
{
    typename T::Element;
    c.Append(std::declval<typename T::Element>());
    cc.Items();
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {
    using Inner = T;
};
template <class T>
struct IsList : std::false_type {};
template <class T>
struct IsList<QList<T>> : std::true_type {
    using Element = T;
};
template <class T>
struct IsMap : std::false_type {};
template <class T>
struct IsMap<QMap<QString, T>> : std::true_type {
    using Element = T;
};
template <class T>
struct IsMap<OrderedMap<T>> : std::true_type {
    using Element = T;
};
template <class T>
struct IsShared : std::false_type {};
template <class T>
struct IsShared<std::shared_ptr<T>> : std::true_type {
    using Inner = T;
};

// The value type of a member description.
template <class D>
struct MemberType;
template <class R, class T, std::size_t N>
struct MemberType<FieldDesc<R, T, N>> {
    using Type = T;
};
template <class R, class V, class G, class S, std::size_t N>
struct MemberType<PropertyDesc<R, V, G, S, N>> {
    using Type = V;
};

// True when a value of the type can reach a QObject (only such values are walked when a value is
// handed to another thread).
template <class T>
constexpr bool HoldsObjects()
{
    if constexpr (IsOptional<T>::value)
        return HoldsObjects<typename IsOptional<T>::Inner>();
    else if constexpr (IsList<T>::value)
        return HoldsObjects<typename IsList<T>::Element>();
    else if constexpr (IsMap<T>::value)
        return HoldsObjects<typename IsMap<T>::Element>();
    else if constexpr (IsShared<T>::value)
        return true;
    else if constexpr (PlainRecord<T>)
        return std::apply(
            [](const auto&... m) {
                return (HoldsObjects<typename MemberType<std::remove_cvref_t<decltype(m)>>::Type>() || ...);
            },
            T::Members());
    else
        return false;
}

// ---------------------------------------------------------------------------------------------
// Reader: a strict JSON tokenizer over UTF-16 text. It accepts only RFC 8259 JSON (no comments,
// no trailing commas, no leading zeros, no NaN), nests at most 64 containers deep, and reports
// every failure as a JsonError that names the member path and the line and column.

class Reader {
public:
    static constexpr int MaxDepth = 64;
    enum class Kind { Null, True, False, Number, String, Object, Array };

    explicit Reader(QStringView text);

    Kind Peek();        // kind of the next value (skips white space); fails on anything else
    bool ConsumeNull(); // true when the next value is null (and consumes it)
    bool ReadBool();
    std::int32_t ReadInt32();
    std::int64_t ReadInt64();
    double ReadDouble();
    QString ReadString(); // non-null QString, also for ""
    void SkipValue();
    void Finish(); // only white space may follow the top-level value

    // Objects and arrays: Begin checks the kind and consumes the bracket; Next returns false at the
    // closing bracket.
    void BeginObject();
    bool NextMember(bool first, QStringView& name, QString& buffer);
    void BeginArray();
    bool NextElement(bool first);

    void PushName(QStringView name) { Push({name, -1}); }
    void PushIndex(qsizetype index) { Push({{}, index}); }
    void Pop() { --pathSize_; }

    [[noreturn]] void Fail(const QString& what) const;
    [[noreturn]] void WrongType(const char* expected);

private:
    struct Segment {
        QStringView name;
        qsizetype index;
    };
    QChar SkipSpace();
    void Open(Kind kind, const char* expected);
    bool NextItem(bool first, char16_t close);
    QStringView ScanString(QString& buffer);
    void ScanNumber(bool& integral);
    void ExpectLiteral(const char* word);
    QString Path() const;

    const QChar* begin_;
    const QChar* p_;
    const QChar* end_;
    const QChar* tokenStart_;
    int depth_ = 0;
    // Each open container has at most one member or element in reading, so the path is never
    // longer than the nesting: room for it is part of the reader (no growing at each member).
    static constexpr int MaxPath = MaxDepth + 1;
    void Push(Segment segment)
    {
        if (pathSize_ == MaxPath)
            Fail(QStringLiteral("nesting deeper than %1 levels").arg(MaxDepth));
        path_[pathSize_++] = segment;
    }
    std::array<Segment, MaxPath> path_;
    int pathSize_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Writer: compact JSON; every character outside printable ASCII, and " & ' + < > `, as \u escapes
// of UTF-16 code units.

class Writer {
public:
    void Null() { out_ += QLatin1StringView("null"); }
    void Bool(bool value) { out_ += value ? QLatin1StringView("true") : QLatin1StringView("false"); }
    void Int(std::int64_t value) { out_ += QString::number(value); }
    void Double(double value);
    void String(QStringView value);
    void Raw(char c) { out_ += QLatin1Char(c); }
    void Name(QLatin1StringView name);
    QString Take() { return std::move(out_); }

private:
    QString out_;
};

// ---------------------------------------------------------------------------------------------
// Per-kind reading, writing and moving between threads.

template <class T>
void ReadValue(Reader& r, T& out);
template <class T>
void WriteValue(Writer& w, const T& value);
template <class T>
void MoveValue(const T& value, QThread* thread);

// The member's own name? The length and the first letter are compared here, so that most of the
// names tried against a member cost no call.
template <std::size_t N>
bool IsName(QStringView name, const char (&own)[N])
{
    return name.size() == qsizetype(N - 1) && (N == 1 || name.front() == QLatin1Char(own[0])) &&
           name == QLatin1StringView(own, N - 1);
}

template <class R, class T, std::size_t N>
bool ReadMember(Reader& r, R& record, const FieldDesc<R, T, N>& d, QStringView name)
{
    if (!IsName(name, d.name))
        return false;
    r.PushName(name);
    ReadValue(r, record.*(d.member));
    r.Pop();
    return true;
}

template <class R, class V, class G, class S, std::size_t N>
bool ReadMember(Reader& r, R& record, const PropertyDesc<R, V, G, S, N>& d, QStringView name)
{
    if (!IsName(name, d.name))
        return false;
    r.PushName(name);
    V value{};
    ReadValue(r, value);
    try {
        (record.*(d.setter))(std::move(value));
    } catch (const JsonError&) {
        throw;
    } catch (const std::exception& e) {
        r.Fail(QString::fromUtf8(e.what()));
    }
    r.Pop();
    return true;
}

template <class R>
void ReadMembers(Reader& r, R& record)
{
    static constexpr auto members = R::Members();
    QString buffer;
    QStringView name;
    for (bool first = true; r.NextMember(first, name, buffer); first = false) {
        bool matched = false;
        std::apply([&](const auto&... m) { ((matched || (matched = ReadMember(r, record, m, name))), ...); },
                   members);
        if (!matched) {
            r.PushName(name);
            r.SkipValue();
            r.Pop();
        }
    }
}

template <class R, class T, std::size_t N>
const T& MemberValue(const R& record, const FieldDesc<R, T, N>& d)
{
    return record.*(d.member);
}

template <class R, class V, class G, class S, std::size_t N>
V MemberValue(const R& record, const PropertyDesc<R, V, G, S, N>& d)
{
    return (record.*(d.getter))();
}

template <class D>
QLatin1StringView MemberName(const D& d)
{
    return QLatin1StringView(d.name, sizeof(d.name) - 1);
}

template <class R>
void WriteMembers(Writer& w, const R& record)
{
    static constexpr auto members = R::Members();
    w.Raw('{');
    bool first = true;
    std::apply(
        [&](const auto&... m) {
            ((first ? void(first = false) : w.Raw(','), w.Name(MemberName(m)),
              WriteValue(w, MemberValue(record, m))),
             ...);
        },
        members);
    w.Raw('}');
}

template <class R, class D>
void MoveMember(const R& record, const D& d, QThread* thread)
{
    // Texts, numbers and times are not read at all: a getter's copy costs more than the move.
    if constexpr (HoldsObjects<typename MemberType<D>::Type>())
        MoveValue(MemberValue(record, d), thread);
}

template <class R>
void MoveMembers(const R& record, QThread* thread)
{
    static constexpr auto members = R::Members();
    std::apply([&](const auto&... m) { (MoveMember(record, m, thread), ...); }, members);
}

// The first capacity of a list being read.
inline constexpr qsizetype ListStartCapacity = 16;

template <class E>
void ReadElement(Reader& r, E& out)
{
    if (r.Peek() == Reader::Kind::Null)
        r.Fail(QStringLiteral("null is not allowed here"));
    ReadValue(r, out);
}

// A JSON array, each element handed to add.
template <class E, class Add>
void ReadElements(Reader& r, Add add)
{
    r.BeginArray();
    qsizetype index = 0;
    for (bool first = true; r.NextElement(first); first = false) {
        r.PushIndex(index++);
        E element{};
        ReadElement(r, element);
        add(std::move(element));
        r.Pop();
    }
}

template <class T>
void ReadValue(Reader& r, T& out)
{
    if constexpr (std::is_same_v<T, bool>) {
        out = r.ReadBool();
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        out = r.ReadInt32();
    } else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, qint64>) {
        out = r.ReadInt64();
    } else if constexpr (std::is_same_v<T, double>) {
        out = r.ReadDouble();
    } else if constexpr (std::is_same_v<T, QString>) {
        out = r.ConsumeNull() ? QString() : r.ReadString();
    } else if constexpr (std::is_same_v<T, QDateTime>) {
        const QString text = r.ReadString();
        auto parsed = ParseDateTime(text);
        if (!parsed)
            r.Fail(QStringLiteral("'%1' is not a date and time").arg(text));
        out = std::move(*parsed);
    } else if constexpr (IsOptional<T>::value) {
        if (r.ConsumeNull()) {
            out.reset();
        } else {
            typename IsOptional<T>::Inner inner{};
            ReadValue(r, inner);
            out = std::move(inner);
        }
    } else if constexpr (IsList<T>::value) {
        T list;
        ReadElements<typename IsList<T>::Element>(r, [&](auto&& element) {
            // Growing one by one reallocates (and moves every element) at 1, 2, 4, ...: an hour of
            // readings then takes seven blocks, a day eleven.
            if (list.isEmpty())
                list.reserve(ListStartCapacity);
            list.append(std::move(element));
        });
        out = std::move(list);
    } else if constexpr (IsMap<T>::value) {
        r.BeginObject();
        T map;
        QString buffer;
        QStringView name;
        for (bool first = true; r.NextMember(first, name, buffer); first = false) {
            r.PushName(name);
            typename IsMap<T>::Element element{};
            ReadElement(r, element);
            map.insert(name.toString(), std::move(element));
            r.Pop();
        }
        out = std::move(map);
    } else if constexpr (PlainRecord<T>) {
        r.BeginObject();
        ReadMembers(r, out);
    } else if constexpr (IsShared<T>::value) {
        using O = typename IsShared<T>::Inner;
        if (r.ConsumeNull()) {
            out.reset();
        } else if constexpr (ObjectRecord<O>) {
            r.BeginObject();
            auto object = MakeObject<O>();
            ReadMembers(r, *object);
            out = std::move(object);
        } else if constexpr (ObjectCollection<O>) {
            auto collection = MakeObject<O>();
            ReadElements<typename O::Element>(
                r, [&](auto&& element) { collection->Append(std::move(element)); });
            out = std::move(collection);
        } else {
            static_assert(ObjectRecord<O> || ObjectCollection<O>, "no JSON form for this object type");
        }
    } else {
        static_assert(std::is_void_v<T> && !std::is_void_v<T>, "no JSON form for this type");
    }
}

template <class T>
void WriteValue(Writer& w, const T& value)
{
    if constexpr (std::is_same_v<T, bool>) {
        w.Bool(value);
    } else if constexpr (std::is_integral_v<T>) {
        w.Int(value);
    } else if constexpr (std::is_same_v<T, double>) {
        w.Double(value);
    } else if constexpr (std::is_same_v<T, QString>) {
        if (value.isNull())
            w.Null();
        else
            w.String(value);
    } else if constexpr (std::is_same_v<T, QDateTime>) {
        w.String(value.toString(Qt::ISODateWithMs));
    } else if constexpr (IsOptional<T>::value) {
        if (value)
            WriteValue(w, *value);
        else
            w.Null();
    } else if constexpr (IsList<T>::value) {
        w.Raw('[');
        for (qsizetype i = 0; i < value.size(); ++i) {
            if (i)
                w.Raw(',');
            WriteValue(w, value[i]);
        }
        w.Raw(']');
    } else if constexpr (IsMap<T>::value) {
        w.Raw('{');
        for (auto it = value.cbegin(); it != value.cend(); ++it) {
            if (it != value.cbegin())
                w.Raw(',');
            w.String(it.key());
            w.Raw(':');
            WriteValue(w, it.value());
        }
        w.Raw('}');
    } else if constexpr (PlainRecord<T>) {
        WriteMembers(w, value);
    } else if constexpr (IsShared<T>::value) {
        using O = typename IsShared<T>::Inner;
        if (!value) {
            w.Null();
        } else if constexpr (ObjectRecord<O>) {
            WriteMembers(w, *value);
        } else {
            WriteValue(w, value->Items());
        }
    } else {
        static_assert(std::is_void_v<T> && !std::is_void_v<T>, "no JSON form for this type");
    }
}

template <class T>
void MoveValue(const T& value, QThread* thread)
{
    if constexpr (!HoldsObjects<T>()) {
        return;
    } else if constexpr (IsOptional<T>::value) {
        if (value)
            MoveValue(*value, thread);
    } else if constexpr (IsList<T>::value || IsMap<T>::value) {
        for (const auto& element : value)
            MoveValue(element, thread);
    } else if constexpr (PlainRecord<T>) {
        MoveMembers(value, thread);
    } else if constexpr (IsShared<T>::value) {
        using O = typename IsShared<T>::Inner;
        if (!value || value->thread() == thread)
            return;
        value->moveToThread(thread);
        if constexpr (ObjectRecord<O>)
            MoveMembers(*value, thread);
        else if constexpr (ObjectCollection<O>)
            MoveValue(value->Items(), thread);
    }
}

// ---------------------------------------------------------------------------------------------
// Entry points (synchronous; the Async forms in JsonAsync.h run these on the thread pool).

// Reads one JSON text; the text null gives none. Throws JsonError.
template <class T>
std::optional<T> Read(QStringView text)
{
    Reader r(text);
    if (r.ConsumeNull()) {
        r.Finish();
        return std::nullopt;
    }
    T value{};
    ReadValue(r, value);
    r.Finish();
    return value;
}

// Writes a record as compact JSON in declaration order; none is written as null. Throws JsonError
// for text that is not valid UTF-16 and for numbers that JSON cannot hold.
template <class T>
QString Write(const T& value)
{
    Writer w;
    WriteValue(w, value);
    return w.Take();
}

template <class T>
QString Write(const std::optional<T>& value)
{
    Writer w;
    if (value)
        WriteValue(w, *value);
    else
        w.Null();
    return w.Take();
}

// Gives every QObject reachable from the value to the thread (objects built on a worker are
// handed to their user's thread before anyone connects to them).
template <class T>
void MoveToThread(const T& value, QThread* thread)
{
    MoveValue(value, thread);
}

} // namespace Velmora::ViewModel::Json
