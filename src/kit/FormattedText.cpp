/*
 * Keeps a label's text as a list of styled spans and turns their edits into redraw signals. A
 * span's Changed reaches the owning FormattedString, which raises its revision and emits its own
 * Changed. Taps travel the other way, from TapSpan to the span, where the nearest View above may
 * refuse them before Tapped and the command run.
 */
#include "FormattedText.h"
#include "DebugLog.h"
#include "Elements.h"

#include <QMetaMethod>
#include <stdexcept>

namespace Velmora::Kit {

// ---- Span ---------------------------------------------------------------------------------

Span::Span(const QString& text, QObject* parent) : QObject(parent), text_(text) {}

// Setting an equal value stays silent, so it costs no new revision and no redraw.
#define VELMORA_SPAN_SETTER(Name, Type, member)                                                              \
    void Span::Set##Name(Type v)                                                                             \
    {                                                                                                        \
        if (member == v)                                                                                     \
            return;                                                                                          \
        member = v;                                                                                          \
        emit Changed();                                                                                      \
    }
VELMORA_SPAN_SETTER(Text, const QString&, text_)
VELMORA_SPAN_SETTER(TextColor, const QColor&, color_)
VELMORA_SPAN_SETTER(FontSize, const QString&, fontSize_)
VELMORA_SPAN_SETTER(IsBold, bool, bold_)
VELMORA_SPAN_SETTER(CommandParameter, const QVariant&, parameter_)
#undef VELMORA_SPAN_SETTER

void Span::SetTextDecorations(const QString& d)
{
    // Checked before anything is stored, so a rejected value leaves the span as it was.
    if (d != QLatin1String("None") && d != QLatin1String("Underline") && d != QLatin1String("Strikethrough"))
        throw std::invalid_argument("Span.TextDecorations: None, Underline or Strikethrough, not " +
                                    d.toStdString());
    if (d == decorations_)
        return;
    decorations_ = d;
    emit Changed();
}

void Span::SetCommand(Command command)
{
    // Function objects cannot be compared, so even setting the same command again emits Changed.
    command_ = std::move(command);
    emit Changed();
}

bool Span::IsTappable() const
{
    return command_ != nullptr || isSignalConnected(QMetaMethod::fromSignal(&Span::Tapped));
}

void Span::connectNotify(const QMetaMethod& signal)
{
    // A new listener can turn IsTappable true, so its readers must be told. The filter matters:
    // connecting to Changed itself must not emit.
    if (signal == QMetaMethod::fromSignal(&Span::Tapped))
        emit Changed();
}

void Span::disconnectNotify(const QMetaMethod& signal)
{
    if (signal == QMetaMethod::fromSignal(&Span::Tapped))
        emit Changed();
}

bool Span::holderAcceptsTaps() const
{
    // Only the nearest View is asked. A span with no View above it accepts taps.
    for (const QObject* up = parent(); up; up = up->parent())
        if (const auto* view = qobject_cast<const View*>(up))
            return view->IsEnabled() && view->IsVisible();
    return true;
}

void Span::Tap()
{
    if (!holderAcceptsTaps())
        return;
    // Both steps share one guarded call, so if a Tapped slot throws, the command is skipped.
    ReportErrors("Span.Tapped", [this] {
        emit Tapped();
        if (command_)
            command_(parameter_);
    });
}

// ---- FormattedString ----------------------------------------------------------------------

Span* FormattedString::Add(Span* span)
{
    // Thrown before the span is touched, so ownership stays as it was.
    if (!span || spans_.contains(span))
        throw std::logic_error("FormattedString.Add: a null span or one already added");
    // Gives ownership and also the parent chain that holderAcceptsTaps() climbs.
    span->setParent(this);
    spans_ << span;
    connect(span, &Span::Changed, this, &FormattedString::bump);
    // For a span deleted elsewhere. By then only its QObject part is left, so it is matched by
    // address and never used as a Span.
    connect(span, &QObject::destroyed, this, [this](QObject* gone) {
        spans_.removeIf([gone](Span* s) { return static_cast<QObject*>(s) == gone; });
        bump();
    });
    bump();
    return span;
}

void FormattedString::Clear()
{
    const QList<Span*> old = spans_;
    spans_.clear();
    for (Span* s : old) {
        // Cut first, so the later destruction does not bump again; clearing any number of spans is
        // one revision step.
        disconnect(s, nullptr, this, nullptr);
        // Deferred, so a tap handler may clear the string while its own span is still running.
        s->deleteLater();
    }
    bump();
}

QString FormattedString::ToString() const
{
    QString all;
    for (const Span* s : spans_)
        all += s->Text();
    return all;
}

void FormattedString::TapSpan(int index)
{
    if (index >= 0 && index < spans_.size())
        spans_.at(index)->Tap();
}

QQmlListProperty<Span> FormattedString::SpansProperty()
{
    // Read-only for the layout: spans are added by page code, which the string then owns.
    return QQmlListProperty<Span>(
        this, &spans_, [](QQmlListProperty<Span>* l) { return static_cast<QList<Span*>*>(l->data)->size(); },
        [](QQmlListProperty<Span>* l, qsizetype i) { return static_cast<QList<Span*>*>(l->data)->at(i); });
}

void FormattedString::bump()
{
    // Raised before the signal, so listeners read the new number. Adding three spans to a new
    // string and then clearing it gives revision 4.
    ++revision_;
    emit Changed();
}

} // namespace Velmora::Kit
