#pragma once
#include <QLocale>
#include <QString>
#include <QStringList>
#include <concepts>
#include <stdexcept>

namespace Velmora::Resources {

// A composite format text ("{0} ppm", "{1,-8}") that does not match its arguments.
class FormatError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Composite formatting as the tables are written: "{n}" or "{n,width}" (negative width pads on
// the right), "{{" and "}}" for the braces themselves. An index without an argument, a format
// specifier or an unbalanced brace fails with FormatError.
QString Format(const QString& format, const QStringList& args);

namespace detail {
inline QString toText(const QString& s)
{
    return s;
}
inline QString toText(QStringView s)
{
    return s.toString();
}
inline QString toText(const char* s)
{
    return QString::fromUtf8(s);
}
template <std::integral T>
QString toText(T v)
{
    return QString::number(v);
}
template <std::floating_point T>
QString toText(T v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}
} // namespace detail

template <class... Args>
requires(sizeof...(Args) > 0 &&
         !(sizeof...(Args) == 1 && (std::same_as<std::decay_t<Args>, QStringList> && ...))) QString
    Format(const QString& format, const Args&... args)
{
    return Format(format, QStringList{detail::toText(args)...});
}

} // namespace Velmora::Resources
