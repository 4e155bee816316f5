#pragma once
#include <QColor>
#include <QList>
#include <QObject>
#include <QQmlListProperty>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace Velmora::Kit {

// One run of a formatted label's text with its own look and, when something listens, its own
// tap (the design's Span with a tap gesture recognizer). Unset looks come from the label: a
// transparent TextColor, an empty FontSize. A text of "\n" (or "\r\n") is a line break.
class Span : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(SpanElement)
    QML_UNCREATABLE("spans are made by page code")
    Q_PROPERTY(QString Text READ Text WRITE SetText NOTIFY Changed)
    Q_PROPERTY(QColor TextColor READ TextColor WRITE SetTextColor NOTIFY Changed)
    Q_PROPERTY(QString FontSize READ FontSize WRITE SetFontSize NOTIFY Changed)
    Q_PROPERTY(bool IsBold READ IsBold WRITE SetIsBold NOTIFY Changed)
    // "None", "Underline" or "Strikethrough".
    Q_PROPERTY(QString TextDecorations READ TextDecorations WRITE SetTextDecorations NOTIFY Changed)
    Q_PROPERTY(QVariant CommandParameter READ CommandParameter WRITE SetCommandParameter NOTIFY Changed)
    // True while a command is set or something is connected to Tapped: the layout draws the span
    // as a link then.
    Q_PROPERTY(bool IsTappable READ IsTappable NOTIFY Changed)
public:
    explicit Span(const QString& text = {}, QObject* parent = nullptr);
    QString Text() const { return text_; }
    void SetText(const QString& t);
    QColor TextColor() const { return color_; }
    void SetTextColor(const QColor& c);
    QString FontSize() const { return fontSize_; }
    void SetFontSize(const QString& named);
    bool IsBold() const { return bold_; }
    void SetIsBold(bool b);
    QString TextDecorations() const { return decorations_; }
    void SetTextDecorations(const QString& d); // unknown values fail with std::invalid_argument
    QVariant CommandParameter() const { return parameter_; }
    void SetCommandParameter(const QVariant& p);
    // The tap's command (the recognizer's Command); it receives CommandParameter.
    using Command = std::function<void(const QVariant& parameter)>;
    void SetCommand(Command command);
    bool IsTappable() const;

    // A tap on the span (the user or a test): Tapped, then the command. Ignored while the label
    // holding the span is disabled or hidden; an error of a handler is reported, never thrown.
    Q_INVOKABLE void Tap();

signals:
    void Tapped();
    void Changed();

protected:
    void connectNotify(const QMetaMethod& signal) override;
    void disconnectNotify(const QMetaMethod& signal) override;

private:
    bool holderAcceptsTaps() const;
    QString text_;
    QColor color_{Qt::transparent};
    QString fontSize_;
    bool bold_ = false;
    QString decorations_ = QStringLiteral("None");
    QVariant parameter_;
    Command command_;
};

// The spans of a label (Label::SetFormattedText), in order. It owns them.
class FormattedString : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(FormattedStringElement)
    QML_UNCREATABLE("made by page code")
    Q_PROPERTY(QQmlListProperty<Velmora::Kit::Span> Spans READ SpansProperty NOTIFY Changed)
    // Grows on every change of the spans or of one of them: what the layout draws again on.
    Q_PROPERTY(int Revision READ Revision NOTIFY Changed)
public:
    using QObject::QObject;
    QList<Span*> Spans() const { return spans_; }
    // Appends the span and takes it; returns it for further settings.
    Span* Add(Span* span);
    Span* Add(const QString& text) { return Add(new Span(text)); }
    void Clear();
    int Count() const { return static_cast<int>(spans_.size()); }
    // The plain text: every span's text, one after the other.
    QString ToString() const;
    int Revision() const { return revision_; }
    // The span at `index` is tapped (the layout's link activation); out of range is ignored.
    Q_INVOKABLE void TapSpan(int index);

signals:
    void Changed();

private:
    QQmlListProperty<Span> SpansProperty();
    void bump();
    QList<Span*> spans_;
    int revision_ = 0;
};

} // namespace Velmora::Kit
