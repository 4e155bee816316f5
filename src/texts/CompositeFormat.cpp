/*
 * Expands a composite format text in a single left-to-right pass. Format copies plain characters,
 * folds doubled braces and hands the digits of a placeholder to readNumber; whatever does not fit
 * the grammar ends in fail, which throws, so no partly built text is returned. Argument texts are
 * appended without being scanned again, so braces inside them stay as they are.
 */
#include "CompositeFormat.h"

namespace Velmora::Resources {
namespace {

[[noreturn]] void fail(const QString& format, const char* why)
{
    throw FormatError(std::string("composite format \"") + format.toStdString() + "\": " + why);
}

// Reads a decimal number at `i`; false when there is none.
bool readNumber(const QString& s, qsizetype& i, qint64& value)
{
    const qsizetype start = i;
    value = 0;
    // isDigit also accepts the digits of other scripts, for which subtracting '0' would give a
    // wrong value; the bound of 128 leaves 0 to 9.
    while (i < s.size() && s[i].isDigit() && s[i].unicode() < 128) {
        value = value * 10 + (s[i].unicode() - '0');
        // Tested after each digit, so the value cannot overflow however long the digit run is:
        // 1000000 passes, 1000001 fails.
        if (value > 1'000'000)
            return false;
        ++i;
    }
    return i > start;
}

void skipBlanks(const QString& s, qsizetype& i)
{
    while (i < s.size() && s[i] == u' ')
        ++i;
}

} // namespace

QString Format(const QString& format, const QStringList& args)
{
    QString out;
    out.reserve(format.size());
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format[i];
        if (c == u'}') {
            if (i + 1 < format.size() && format[i + 1] == u'}') {
                out += u'}';
                i += 2;
                continue;
            }
            fail(format, "a lone '}'");
        }
        if (c != u'{') {
            out += c;
            ++i;
            continue;
        }
        // Doubled braces are tested before a placeholder is opened, so "{{0}}" gives the text
        // "{0}" and reads no argument.
        if (i + 1 < format.size() && format[i + 1] == u'{') {
            out += u'{';
            i += 2;
            continue;
        }
        ++i;
        qint64 index = 0;
        if (!readNumber(format, i, index))
            fail(format, "a placeholder without an index");
        // Blanks are allowed after the index and around the width, but not before the index: "{0 ,
        // 5}" is read, "{ 0}" fails.
        skipBlanks(format, i);
        qint64 width = 0;
        bool left = false;
        if (i < format.size() && format[i] == u',') {
            ++i;
            skipBlanks(format, i);
            if (i < format.size() && format[i] == u'-') {
                left = true;
                ++i;
            }
            if (!readNumber(format, i, width))
                fail(format, "a placeholder with a bad width");
            skipBlanks(format, i);
        }
        if (i < format.size() && format[i] == u':')
            fail(format, "format specifiers are not supported");
        if (i >= format.size() || format[i] != u'}')
            fail(format, "an unclosed placeholder");
        ++i;
        if (index >= args.size())
            fail(format, "a placeholder index without an argument");
        const QString& arg = args[index];
        // The width is a minimum and never cuts: "{0,-8}" with "abc" gives "abc" and five blanks,
        // while a text of ten characters gets no padding.
        const qsizetype pad = std::max<qsizetype>(0, width - arg.size());
        if (!left)
            out += QString(pad, u' ');
        out += arg;
        if (left)
            out += QString(pad, u' ');
    }
    return out;
}

} // namespace Velmora::Resources
