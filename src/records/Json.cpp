/*
 * Reads and writes JSON straight on UTF-16 text, without a document tree, and turns date texts
 * into times of the device's zone. The reader is a cursor over the text: Peek tells the kind of
 * the coming value, the Read, Begin and Skip methods peek again and consume it, and NextMember or
 * NextElement steps through an open container until it returns false. Finish comes last and
 * refuses trailing text. Reader errors are thrown as JsonError with the position of the cursor, so
 * the cursor is set to the faulty spot before Fail is called. ParseDateTime reports a bad text by
 * an empty result instead, and shares per-thread tables of times built earlier.
 */
#include "Json.h"

#include <QHash>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace Velmora::ViewModel::Json {

// toStdString encodes as UTF-8, so what() has to be decoded as UTF-8 for names and values outside
// ASCII to survive.
JsonError::JsonError(const QString& message) : std::runtime_error(message.toStdString()) {}

namespace {

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// The digit's value from 0 to 15, or -1 for any other character, which hex4 in ScanString takes as
// a broken escape.
int HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

const char* KindName(Reader::Kind kind)
{
    switch (kind) {
    case Reader::Kind::Null:
        return "null";
    case Reader::Kind::True:
    case Reader::Kind::False:
        return "a boolean";
    case Reader::Kind::Number:
        return "a number";
    case Reader::Kind::String:
        return "a string";
    case Reader::Kind::Object:
        return "an object";
    case Reader::Kind::Array:
        return "an array";
    }
    return "a value";
}

// The value of a scanned number without exponent and with at most 15 digits: the digits as an
// integer, divided by the power of ten of its decimals. Both are exact doubles, so the one
// division rounds as correctly as from_chars does. None for any other number.
std::optional<double> PlainDecimal(const QChar* p, const QChar* end)
{
    static constexpr double powers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    // Relies on ScanNumber having accepted the range: there is at least one digit, and a minus can
    // stand only at the front.
    const bool negative = *p == u'-';
    if (negative)
        ++p;
    std::int64_t digits = 0;
    int count = 0;
    // Stays -1 until the point is met, so that only digits after it are counted. For "12.50" the
    // loop ends with digits 1250 and decimals 2, giving 1250 / 100 = 12.5.
    int decimals = -1;
    for (; p < end; ++p) {
        const char16_t c = p->unicode();
        if (c == u'.') {
            decimals = 0;
            continue;
        }
        // Leading zeros count towards the 15 too. That only sends some short numbers the slower
        // way through from_chars; it can't change a result. An exponent letter also ends up here.
        if (!IsDigit(c) || ++count > 15)
            return std::nullopt;
        digits = digits * 10 + (c - u'0');
        if (decimals >= 0)
            ++decimals;
    }
    const double magnitude = decimals > 0 ? double(digits) / powers[decimals] : double(digits);
    // Negating the double, not the integer, keeps the sign of "-0", which an integer zero would
    // lose.
    return negative ? -magnitude : magnitude;
}

} // namespace

// Keeps bare pointers and copies nothing, so the text must outlive the reader and also the views
// that ScanString returns into it.
Reader::Reader(QStringView text)
    : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), tokenStart_(p_)
{}

// Moves to the next character that is not one of JSON's four blanks and returns it without
// consuming it. U+FFFF marks the end but may also occur in the text, so a caller that must tell
// the two apart compares p_ with end_.
QChar Reader::SkipSpace()
{
    while (p_ < end_) {
        const char16_t c = p_->unicode();
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
            return *p_;
        ++p_;
    }
    return QChar(0xFFFF);
}

// Judges the kind by the first character alone; whether the rest of the token is well formed is
// found out when it is consumed. Nothing but white space is passed over, so calling it repeatedly
// gives the same answer. It also sets tokenStart_, which ReadInt32 and ScanString use to place
// their errors.
Reader::Kind Reader::Peek()
{
    const char16_t c = SkipSpace().unicode();
    tokenStart_ = p_;
    if (p_ == end_) {
        // Tells a text of nothing but white space from one that breaks off. isSpace accepts more
        // characters than SkipSpace does, but those would have stopped the cursor before the end.
        bool blank = true;
        for (const QChar* q = begin_; q < end_ && blank; ++q)
            blank = q->isSpace();
        Fail(blank ? QStringLiteral("the JSON text is empty")
                   : QStringLiteral("unexpected end of the JSON text"));
    }
    switch (c) {
    case u'n':
        return Kind::Null;
    case u't':
        return Kind::True;
    case u'f':
        return Kind::False;
    case u'"':
        return Kind::String;
    case u'{':
        return Kind::Object;
    case u'[':
        return Kind::Array;
    default:
        if (c == u'-' || IsDigit(c))
            return Kind::Number;
        if (c == u'<')
            Fail(QStringLiteral("the text is markup, not JSON"));
        Fail(QStringLiteral("unexpected character '%1'").arg(QChar(c)));
    }
}

// Consumes the word or fails with the cursor back at its first letter. What follows the word is
// not looked at here; the next call meets it.
void Reader::ExpectLiteral(const char* word)
{
    const QChar* start = p_;
    for (const char* w = word; *w; ++w, ++p_) {
        if (p_ == end_ || p_->unicode() != char16_t(*w)) {
            p_ = start;
            Fail(QStringLiteral("invalid literal"));
        }
    }
}

// On false only white space has been passed, so the caller can go straight on to the Read method
// for the value it expects. On true the null is consumed.
bool Reader::ConsumeNull()
{
    if (Peek() != Kind::Null)
        return false;
    ExpectLiteral("null");
    return true;
}

bool Reader::ReadBool()
{
    switch (Peek()) {
    case Kind::True:
        ExpectLiteral("true");
        return true;
    case Kind::False:
        ExpectLiteral("false");
        return false;
    default:
        WrongType("true or false");
    }
}

// Must be called with the cursor still in front of the unwanted value, because it peeks again to
// name what was found.
void Reader::WrongType(const char* expected)
{
    const Kind found = Peek();
    Fail(QStringLiteral("expected %1, found %2")
             .arg(QLatin1StringView(expected), QLatin1StringView(KindName(found))));
}

// Moves p_ over one number by the JSON grammar without working out its value. `integral` turns
// false at a point or an exponent, whatever the value, so 1.0 and 1e3 are not integral.
void Reader::ScanNumber(bool& integral)
{
    integral = true;
    const QChar* start = p_;
    // Returns to the number's first character, so that the reported column is where the number
    // begins and not where the scan stopped.
    auto bad = [&](const char* what) {
        p_ = start;
        Fail(QLatin1StringView(what));
    };
    if (p_ < end_ && *p_ == u'-')
        ++p_;
    if (p_ == end_ || !IsDigit(p_->unicode()))
        bad("invalid number");
    // A zero must stand alone before the point or exponent: 0.5 and 0e1 pass, 05 does not.
    if (*p_ == u'0') {
        ++p_;
        if (p_ < end_ && IsDigit(p_->unicode()))
            bad("invalid number (leading zero)");
    } else {
        while (p_ < end_ && IsDigit(p_->unicode()))
            ++p_;
    }
    if (p_ < end_ && *p_ == u'.') {
        integral = false;
        ++p_;
        if (p_ == end_ || !IsDigit(p_->unicode()))
            bad("invalid number");
        while (p_ < end_ && IsDigit(p_->unicode()))
            ++p_;
    }
    if (p_ < end_ && (*p_ == u'e' || *p_ == u'E')) {
        integral = false;
        ++p_;
        if (p_ < end_ && (*p_ == u'+' || *p_ == u'-'))
            ++p_;
        if (p_ == end_ || !IsDigit(p_->unicode()))
            bad("invalid number");
        while (p_ < end_ && IsDigit(p_->unicode()))
            ++p_;
    }
}

std::int64_t Reader::ReadInt64()
{
    if (Peek() != Kind::Number)
        WrongType("an integer number");
    const QChar* start = p_;
    bool integral = false;
    ScanNumber(integral);
    if (!integral) {
        // The token is copied before p_ goes back, since its length is the distance between the
        // two.
        const QString token(start, p_ - start);
        p_ = start;
        Fail(QStringLiteral("%1 is not an integer").arg(token));
    }
    const QChar* q = start;
    const bool negative = *q == u'-';
    if (negative)
        ++q;
    // The negative range reaches one further than the positive one, so the digits are gathered
    // unsigned against a limit of their own for each sign.
    const std::uint64_t limit = negative ? std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1
                                         : std::uint64_t(std::numeric_limits<std::int64_t>::max());
    std::uint64_t value = 0;
    for (; q < p_; ++q) {
        const unsigned digit = q->unicode() - u'0';
        // Tests before multiplying, so that value * 10 + digit can't pass the limit or wrap. With
        // the positive limit 9223372036854775807 and value 922337203685477580, a digit 7 gives
        // (limit - 7) / 10 = 922337203685477580 and passes, while a digit 8 gives
        // 922337203685477579 and fails.
        if (value > (limit - digit) / 10) {
            const QString token(start, p_ - start);
            p_ = start;
            Fail(QStringLiteral("%1 is out of range").arg(token));
        }
        value = value * 10 + digit;
    }
    // Subtracting while still unsigned lets the lowest 64-bit value through, whose magnitude has
    // no positive int64 to negate.
    return negative ? std::int64_t(0 - value) : std::int64_t(value);
}

std::int32_t Reader::ReadInt32()
{
    const std::int64_t value = ReadInt64();
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        // ReadInt64 has already consumed the number; tokenStart_ still holds its start from the
        // Peek made there.
        p_ = tokenStart_;
        Fail(QStringLiteral("%1 is out of range for a 32-bit integer").arg(value));
    }
    return std::int32_t(value);
}

double Reader::ReadDouble()
{
    if (Peek() != Kind::Number)
        WrongType("a number");
    const QChar* start = p_;
    bool integral = false;
    ScanNumber(integral);
    const qsizetype length = p_ - start;
    // The usual short number is done here; long ones and those with an exponent go on to
    // from_chars.
    if (const std::optional<double> plain = PlainDecimal(start, p_))
        return *plain;
    std::string wide;
    // The stack buffer spares an allocation for numbers of up to 64 characters. Narrowing to char
    // loses nothing, as ScanNumber lets only ASCII through.
    char small[64];
    char* buffer = small;
    if (length > qsizetype(sizeof small)) {
        wide.resize(length);
        buffer = wide.data();
    }
    for (qsizetype i = 0; i < length; ++i)
        buffer[i] = char(start[i].unicode());
    double value = 0;
    const auto [ptr, ec] = std::from_chars(buffer, buffer + length, value);
    if (ec == std::errc::result_out_of_range) {
        // Too large fails; too small is a zero of its sign.
        const char* b = buffer + (buffer[0] == '-');
        const char* e = buffer + length;
        // from_chars reports too large and too small by the same error, so the decimal position of
        // the first nonzero digit decides. It is the count of integer digits after leading zeros,
        // or minus the zeros right after the point. 1e400 gives 1 + 400 and fails; 0.001e-400
        // gives -2 - 400 and becomes zero.
        long magnitude = 0;
        const char* d = b;
        while (d < e && *d == '0')
            ++d;
        for (; d < e && std::isdigit(static_cast<unsigned char>(*d)); ++d)
            ++magnitude;
        if (magnitude == 0 && d < e && *d == '.') {
            for (++d; d < e && *d == '0'; ++d)
                --magnitude;
        }
        const char* exponent = std::find_if(b, e, [](char c) { return c == 'e' || c == 'E'; });
        long exp = 0;
        if (exponent != e) {
            const char* x = exponent + 1;
            const bool minus = *x == '-';
            if (*x == '+' || *x == '-')
                ++x;
            // Stopping once exp has reached 100000 keeps a long row of exponent digits from
            // overflowing it.
            for (; x < e && exp < 100000; ++x)
                exp = exp * 10 + (*x - '0');
            if (minus)
                exp = -exp;
        }
        if (magnitude + exp > 0) {
            p_ = start;
            Fail(QStringLiteral("%1 is out of range").arg(QString(start, length)));
        }
        return buffer[0] == '-' ? -0.0 : 0.0;
    }
    if (ec != std::errc() || ptr != buffer + length) {
        p_ = start;
        Fail(QStringLiteral("invalid number"));
    }
    return value;
}

// Returns the string's content and leaves p_ behind the closing quote. Without escapes the result
// is a view into the source text and buffer is untouched; with them it is a view of buffer, valid
// only until the buffer changes or goes away. tokenStart_ must already be at the opening quote,
// for the error on a missing closing one.
QStringView Reader::ScanString(QString& buffer)
{
    // p_ is at the opening quote.
    ++p_;
    // Start of the run not yet copied to buffer. Each escape first appends the run before it, then
    // starts a new one behind itself.
    const QChar* segment = p_;
    bool escaped = false;
    auto bad = [&](const QChar* at, const char* what) {
        p_ = at;
        Fail(QLatin1StringView(what));
    };
    while (p_ < end_) {
        // Plain characters (all of a usual name or value) first, in one tight loop.
        while (p_ < end_) {
            const char16_t plain = p_->unicode();
            // Stopping at 0xD800 and above catches the surrogates with a single comparison.
            // Characters from U+E000 up stop here as well and are stepped over further down.
            if (plain < 0x20 || plain == u'"' || plain == u'\\' || plain >= 0xD800)
                break;
            ++p_;
        }
        if (p_ == end_)
            break;
        const char16_t c = p_->unicode();
        if (c == u'"') {
            QStringView result;
            if (escaped) {
                buffer.append(segment, p_ - segment);
                result = buffer;
            } else {
                result = QStringView(segment, p_ - segment);
            }
            ++p_;
            return result;
        }
        if (c < 0x20)
            bad(p_, "control character in a string");
        if (QChar::isHighSurrogate(c)) {
            if (p_ + 1 == end_ || !QChar::isLowSurrogate(p_[1].unicode()))
                bad(p_, "invalid UTF-16 in a string");
            p_ += 2;
            continue;
        }
        if (QChar::isLowSurrogate(c))
            bad(p_, "invalid UTF-16 in a string");
        if (c != u'\\') {
            ++p_;
            continue;
        }
        if (!escaped) {
            // Clearing waits for the first escape, because NextMember's callers pass the same
            // buffer for name after name and it may still hold an older one.
            buffer.clear();
            escaped = true;
        }
        buffer.append(segment, p_ - segment);
        const QChar* escape = p_;
        if (p_ + 1 == end_)
            bad(escape, "unterminated string");
        const char16_t e = p_[1].unicode();
        p_ += 2;
        switch (e) {
        case u'"':
            buffer.append(u'"');
            break;
        case u'\\':
            buffer.append(u'\\');
            break;
        case u'/':
            buffer.append(u'/');
            break;
        case u'b':
            buffer.append(u'\b');
            break;
        case u'f':
            buffer.append(u'\f');
            break;
        case u'n':
            buffer.append(u'\n');
            break;
        case u'r':
            buffer.append(u'\r');
            break;
        case u't':
            buffer.append(u'\t');
            break;
        case u'u': {
            // Value of the four hex digits at `at`, or -1 if fewer than four characters are left
            // or one is no hex digit. "00e9" gives 0xE9.
            auto hex4 = [&](const QChar* at) -> int {
                if (end_ - at < 4)
                    return -1;
                int v = 0;
                for (int i = 0; i < 4; ++i) {
                    const int h = HexValue(at[i].unicode());
                    if (h < 0)
                        return -1;
                    v = v * 16 + h;
                }
                return v;
            };
            const int unit = hex4(p_);
            if (unit < 0)
                bad(escape, "invalid \\u escape");
            p_ += 4;
            if (QChar::isHighSurrogate(char16_t(unit))) {
                const int low = (end_ - p_ >= 6 && p_[0] == u'\\' && p_[1] == u'u') ? hex4(p_ + 2) : -1;
                if (low < 0 || !QChar::isLowSurrogate(char16_t(low)))
                    bad(escape, "invalid UTF-16 in a string");
                buffer.append(QChar(char16_t(unit)));
                buffer.append(QChar(char16_t(low)));
                p_ += 6;
            } else if (QChar::isLowSurrogate(char16_t(unit))) {
                bad(escape, "invalid UTF-16 in a string");
            } else {
                buffer.append(QChar(char16_t(unit)));
            }
            break;
        }
        default:
            bad(escape, "invalid escape in a string");
        }
        segment = p_;
    }
    bad(tokenStart_, "unterminated string");
    return {};
}

QString Reader::ReadString()
{
    if (Peek() != Kind::String)
        WrongType("a string");
    QString buffer;
    const QStringView view = ScanString(buffer);
    // Pointing at buffer means that escapes were decoded there, and the buffer can be returned
    // without copying its characters again.
    if (view.data() == buffer.constData() && !buffer.isNull())
        return buffer;
    // An empty JSON string gives an empty QString that is not null, so callers can tell it from a
    // default-made one.
    if (view.isEmpty())
        return QString(0, QChar());
    return view.toString();
}

void Reader::Open(Kind kind, const char* expected)
{
    if (Peek() != kind)
        WrongType(expected);
    // The depth counted here is given back by NextItem at the closing bracket. The limit also
    // bounds the recursion of SkipValue, and with it the use of the stack. It is checked with p_
    // still on the bracket, so the error points there.
    if (++depth_ > MaxDepth)
        Fail(QStringLiteral("nesting deeper than %1 levels").arg(MaxDepth));
    ++p_;
}

void Reader::BeginObject()
{
    Open(Kind::Object, "an object");
}

void Reader::BeginArray()
{
    Open(Kind::Array, "an array");
}

// Steps to the next item and returns true with the cursor before it, or consumes the closing
// bracket and returns false. `first` must be true for the first call after opening only: it
// decides whether a comma is required. After false the container is closed and must not be stepped
// again.
bool Reader::NextItem(bool first, char16_t close)
{
    const char16_t c = SkipSpace().unicode();
    if (p_ == end_)
        Fail(QStringLiteral("unexpected end of the JSON text"));
    if (c == close) {
        ++p_;
        --depth_;
        return false;
    }
    if (!first) {
        if (c != u',')
            Fail(QStringLiteral("expected ',' or '%1'").arg(QChar(close)));
        ++p_;
        // The closing bracket was ruled out before the comma, so meeting it now means that the
        // comma had no item after it: [1,] fails, [] does not.
        if (SkipSpace() == close)
            Fail(QStringLiteral("trailing comma"));
    }
    return true;
}

// Leaves the cursor behind the colon, where the caller must read or skip the value before the next
// call. `name` may point into `buffer`, so it holds only until that buffer is reused.
bool Reader::NextMember(bool first, QStringView& name, QString& buffer)
{
    if (!NextItem(first, u'}'))
        return false;
    if (p_ == end_ || *p_ != u'"')
        Fail(QStringLiteral("expected a member name"));
    // Names don't pass through Peek, so the token start that ScanString needs is set here.
    tokenStart_ = p_;
    name = ScanString(buffer);
    if (SkipSpace() != u':')
        Fail(QStringLiteral("expected ':'"));
    ++p_;
    return true;
}

bool Reader::NextElement(bool first)
{
    return NextItem(first, u']');
}

// Consumes a whole value, nested ones included, checking its syntax as strictly as reading would.
// Numbers are only scanned, so one too large for a double passes here.
void Reader::SkipValue()
{
    switch (Peek()) {
    case Kind::Null:
        ExpectLiteral("null");
        return;
    case Kind::True:
        ExpectLiteral("true");
        return;
    case Kind::False:
        ExpectLiteral("false");
        return;
    case Kind::Number: {
        bool integral;
        ScanNumber(integral);
        return;
    }
    case Kind::String: {
        QString buffer;
        ScanString(buffer);
        return;
    }
    case Kind::Object: {
        BeginObject();
        // Each level of the recursion has its own buffer, so a nested object can't overwrite the
        // name that is on the path above it.
        QString buffer;
        QStringView name;
        for (bool first = true; NextMember(first, name, buffer); first = false) {
            PushName(name);
            SkipValue();
            Pop();
        }
        return;
    }
    case Kind::Array: {
        BeginArray();
        qsizetype index = 0;
        for (bool first = true; NextElement(first); first = false) {
            PushIndex(index++);
            SkipValue();
            Pop();
        }
        return;
    }
    }
}

void Reader::Finish()
{
    SkipSpace();
    if (p_ != end_)
        Fail(QStringLiteral("unexpected text after the JSON value"));
}

// Builds the place of the current value from the pushed segments, such as $.items[2].name. A
// negative index marks a segment as a member name.
QString Reader::Path() const
{
    QString path = QStringLiteral("$");
    for (int i = 0; i < pathSize_; ++i) {
        const Segment& s = path_[i];
        if (s.index >= 0)
            path += QLatin1Char('[') + QString::number(s.index) + QLatin1Char(']');
        else
            path += QLatin1Char('.') + s.name.toString();
    }
    return path;
}

// Throws in every case. Line and column are counted from the start of the text only now, which
// keeps ordinary reading free of that bookkeeping. Both begin at 1, and columns count UTF-16
// units, so a surrogate pair takes two.
void Reader::Fail(const QString& what) const
{
    qsizetype line = 1, column = 1;
    for (const QChar* q = begin_; q < p_ && q < end_; ++q) {
        if (*q == u'\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    throw JsonError(
        QStringLiteral("JSON: %1 at %2 (line %3, column %4)").arg(what, Path()).arg(line).arg(column));
}

// ---------------------------------------------------------------------------------------------

void Writer::Double(double value)
{
    // JSON has no form for infinity or NaN; the check comes before anything is appended.
    if (!std::isfinite(value))
        throw JsonError(QStringLiteral("JSON: %1 cannot be written as a JSON number").arg(value));
    // The shortest digits that read back as the same double: 0.1 is written as 0.1, not with 17
    // digits.
    out_ += QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// The name goes out as it stands, so it must hold no character that needs an escape. The comma
// between members is not written here either.
void Writer::Name(QLatin1StringView name)
{
    out_ += QLatin1Char('"');
    out_ += name;
    out_ += QLatin1StringView("\":");
}

void Writer::String(QStringView value)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    out_.reserve(out_.size() + value.size() + 2);
    out_ += QLatin1Char('"');
    auto unicodeEscape = [&](char16_t c) {
        const char e[6] = {'\\',       'u', hex[(c >> 12) & 15], hex[(c >> 8) & 15], hex[(c >> 4) & 15],
                           hex[c & 15]};
        out_ += QLatin1StringView(e, 6);
    };
    const qsizetype n = value.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = value[i].unicode();
        switch (c) {
        case u'\\':
            out_ += QLatin1StringView("\\\\");
            continue;
        case u'\b':
            out_ += QLatin1StringView("\\b");
            continue;
        case u'\f':
            out_ += QLatin1StringView("\\f");
            continue;
        case u'\n':
            out_ += QLatin1StringView("\\n");
            continue;
        case u'\r':
            out_ += QLatin1StringView("\\r");
            continue;
        case u'\t':
            out_ += QLatin1StringView("\\t");
            continue;
        case u'"':
        case u'&':
        case u'\'':
        case u'+':
        case u'<':
        case u'>':
        case u'`':
            unicodeEscape(c);
            continue;
        default:
            break;
        }
        if (c >= 0x20 && c < 0x7F) {
            out_ += QChar(c);
            continue;
        }
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 == n || !QChar::isLowSurrogate(value[i + 1].unicode()))
                throw JsonError(QStringLiteral("JSON: text with a lone surrogate cannot be written"));
            unicodeEscape(c);
            // Takes the low half along with the high one; without the increment the next round
            // would see it alone and throw.
            unicodeEscape(value[++i].unicode());
            continue;
        }
        if (QChar::isLowSurrogate(c))
            throw JsonError(QStringLiteral("JSON: text with a lone surrogate cannot be written"));
        unicodeEscape(c);
    }
    out_ += QLatin1Char('"');
}

// ---------------------------------------------------------------------------------------------

namespace {
// The device's zone, one per thread (QTimeZone is reentrant, not thread-safe). A TZ that names no
// zone Qt knows leaves the C library's local time in force; its present offset stands in for it.
QTimeZone SystemZone()
{
    QTimeZone zone = QTimeZone::systemTimeZone();
    if (!zone.isValid())
        zone = QTimeZone(QDateTime::currentDateTime().offsetFromUtc());
    return zone;
}

const QTimeZone& LocalZone()
{
    // Made at the thread's first use and then fixed, so a later change of the system's zone does
    // not reach this thread. The times kept by Recent depend on that: with a changing zone they
    // would have to be dropped.
    thread_local const QTimeZone zone = SystemZone();
    return zone;
}

// The times this thread built last, by their instant. A zoned QDateTime costs Qt a look-up of the
// zone's rules (several thousand instructions, more than all the rest of a reading), and replies
// repeat their times: every refresh reads the last hour of each sensor again. Entries hold
// values built here from the same zone, so a hit gives exactly what building it would. Each table
// holds a day of minute readings and more; a full one starts again.
class RecentTimes {
public:
    // `key` is the instant in UTC milliseconds, or for a text without a zone its local
    // milliseconds (`local`); `build` makes the value on a miss.
    template <class Build>
    QDateTime Get(qint64 key, bool local, Build build)
    {
        // The two kinds of key need separate tables, since the same number as local and as UTC
        // milliseconds usually means different instants.
        QHash<qint64, QDateTime>& times = local ? local_ : zoned_;
        const auto found = times.constFind(key);
        if (found != times.cend())
            return *found;
        if (times.size() >= Limit)
            times.clear();
        return *times.insert(key, build());
    }

private:
    static constexpr qsizetype Limit = 2048;
    QHash<qint64, QDateTime> zoned_;
    QHash<qint64, QDateTime> local_;
};

RecentTimes& Recent()
{
    thread_local RecentTimes times;
    return times;
}

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// `month` must be 1 to 12, as it indexes the table; ParseDateTime tests the month before it calls
// this.
int DaysInMonth(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar (year >= 1), as QDate counts
// them.
qint64 DaysSinceEpoch(int year, int month, int day)
{
    // Counts years from March, with January and February belonging to the year before, so that a
    // leap day falls at the year's end and shifts no later month. For 1970-01-01 the year becomes
    // 1969, era 4, yearOfEra 369 and dayOfYear 306; dayOfEra is then 135080, and 4 * 146097 +
    // 135080 - 719468 = 0.
    year -= month <= 2;
    const int era = year / 400; // year >= 0 here
    const int yearOfEra = year - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return qint64(era) * 146097 + dayOfEra - 719468;
}
} // namespace

// Accepts year, month and day, then optionally a time and optionally Z or an offset. A date alone
// means midnight. Each part must fit and nothing may be left over, or the result is empty. The
// returned time is in LocalZone, whatever offset the text had.
std::optional<QDateTime> ParseDateTime(QStringView text)
{
    text = text.trimmed();
    const QChar* p = text.data();
    const QChar* const e = p + text.size();
    // Reads at most maxDigits digits and moves p past them, even when it then returns false for
    // too few. That does no harm, as each failure ends the parse.
    auto number = [&](int minDigits, int maxDigits, int& value) {
        int count = 0;
        value = 0;
        while (p < e && count < maxDigits && IsDigit(p->unicode())) {
            value = value * 10 + (p->unicode() - u'0');
            ++p;
            ++count;
        }
        return count >= minDigits;
    };
    auto accept = [&](char16_t c) {
        if (p < e && *p == c) {
            ++p;
            return true;
        }
        return false;
    };

    int year, month, day;
    if (!number(4, 4, year))
        return std::nullopt;
    if (p == e || (*p != u'-' && *p != u'/'))
        return std::nullopt;
    // The same separator must come twice: 2024/3/1 is accepted, 2024-3/1 is not.
    const char16_t separator = p->unicode();
    ++p;
    if (!number(1, 2, month) || !accept(separator) || !number(1, 2, day))
        return std::nullopt;
    // The Gregorian calendar's rule, as QDate has it (there is no year 0).
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return std::nullopt;

    int hour = 0, minute = 0, second = 0, msec = 0;
    if (accept(u'T') || accept(u't') || accept(u' ')) {
        if (!number(1, 2, hour) || !accept(u':') || !number(2, 2, minute))
            return std::nullopt;
        if (accept(u':')) {
            if (!number(2, 2, second))
                return std::nullopt;
            if (accept(u'.') || accept(u',')) {
                int digits = 0;
                while (p < e && IsDigit(p->unicode())) {
                    // Digits past the third are consumed but dropped, not rounded, and the loop
                    // below fills up short fractions: .5 gives 500 and .1239 gives 123.
                    if (digits < 3)
                        msec = msec * 10 + (p->unicode() - u'0');
                    ++digits;
                    ++p;
                }
                if (digits == 0)
                    return std::nullopt;
                for (; digits < 3; ++digits)
                    msec *= 10;
            }
        }
        if (hour > 23 || minute > 59 || second > 59)
            return std::nullopt;
    }

    bool zoned = false;
    int offsetSeconds = 0;
    if (accept(u'Z') || accept(u'z')) {
        zoned = true;
    } else if (p < e && (*p == u'+' || *p == u'-')) {
        const int sign = *p == u'-' ? -1 : 1;
        ++p;
        int oh = 0, om = 0;
        if (!number(2, 2, oh))
            return std::nullopt;
        // The minutes of the offset may follow a colon, follow directly or be absent: +02:30,
        // +0230 and +02 all pass.
        if (accept(u':')) {
            if (!number(2, 2, om))
                return std::nullopt;
        } else if (p < e && !number(2, 2, om)) {
            return std::nullopt;
        }
        if (oh > 14 || om > 59)
            return std::nullopt;
        zoned = true;
        offsetSeconds = sign * (oh * 3600 + om * 60);
    }
    if (p != e)
        return std::nullopt;

    // The key is worked out from the parts; QDate and QTime are made only for a time not seen yet.
    const qint64 wallMsecs =
        DaysSinceEpoch(year, month, day) * 86400000LL + ((hour * 60 + minute) * 60 + second) * 1000LL + msec;
    if (!zoned) {
        return Recent().Get(wallMsecs, true, [&] {
            return QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec), LocalZone());
        });
    }
    // Local time minus offset is UTC: 2024-03-01T01:30+02:00 becomes 23:30 on 29 February. Texts
    // with different offsets for one instant therefore share an entry in the table.
    const qint64 utcMsecs = wallMsecs - qint64(offsetSeconds) * 1000;
    return Recent().Get(utcMsecs, false,
                        [&] { return QDateTime::fromMSecsSinceEpoch(utcMsecs, LocalZone()); });
}

} // namespace Velmora::ViewModel::Json
