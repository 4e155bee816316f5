#pragma once
#include "Alerts.h"

#include <QAbstractListModel>
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <type_traits>

namespace Velmora::Kit {

class FormattedString;

// Element objects: the named controls that page code touches. Page code sets their properties
// and handles their events; the page's QML layout binds each visual control to one of them
// (by objectName, the element's name in the page design). In QML they are the types
// <Name>Element of Velmora.Kit (LabelElement, ...), so that they never hide the Qt Quick controls
// of the same name; a page's layout reaches them only through its typed page object.
//
// Base classes are written with their full names (Velmora::Kit::View): QML's type tools resolve
// a base only by its full name, and without it the layout checker would not see the base's
// properties.

class View : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ViewElement)
    QML_UNCREATABLE("elements belong to their page")
    Q_PROPERTY(bool IsVisible READ IsVisible WRITE SetIsVisible NOTIFY IsVisibleChanged)
    Q_PROPERTY(bool IsEnabled READ IsEnabled WRITE SetIsEnabled NOTIFY IsEnabledChanged)
    Q_PROPERTY(qreal Opacity READ Opacity WRITE SetOpacity NOTIFY OpacityChanged)
    Q_PROPERTY(
        QColor BackgroundColor READ BackgroundColor WRITE SetBackgroundColor NOTIFY BackgroundColorChanged)
    Q_PROPERTY(QVariantList Margin READ Margin NOTIFY MarginChanged)
    // Sizes and placement that code-built views (rows a page adds at run time) carry themselves;
    // -1 is the layout's own size. HorizontalOptions: Start, Center, End or Fill (an "AndExpand"
    // ending is accepted and read as the same).
    Q_PROPERTY(qreal WidthRequest READ WidthRequest WRITE SetWidthRequest NOTIFY WidthRequestChanged)
    Q_PROPERTY(qreal HeightRequest READ HeightRequest WRITE SetHeightRequest NOTIFY HeightRequestChanged)
    Q_PROPERTY(QString HorizontalOptions READ HorizontalOptions WRITE SetHorizontalOptions NOTIFY
                   HorizontalOptionsChanged)
    // What tells code-built views apart (the design's AutomationId).
    Q_PROPERTY(QString AutomationId READ AutomationId WRITE SetAutomationId NOTIFY AutomationIdChanged)
public:
    explicit View(const QString& name = {}, QObject* parent = nullptr);
    bool IsVisible() const { return visible_; }
    void SetIsVisible(bool v);
    bool IsEnabled() const { return enabled_; }
    void SetIsEnabled(bool v);
    qreal Opacity() const { return opacity_; }
    void SetOpacity(qreal v);
    QColor BackgroundColor() const { return background_; }
    void SetBackgroundColor(const QColor& c);
    QVariantList Margin() const { return margin_; }
    void SetMargin(qreal left, qreal top, qreal right, qreal bottom);
    qreal WidthRequest() const { return widthRequest_; }
    void SetWidthRequest(qreal w);
    qreal HeightRequest() const { return heightRequest_; }
    void SetHeightRequest(qreal h);
    QString HorizontalOptions() const { return horizontalOptions_; }
    void SetHorizontalOptions(const QString& options);
    QString AutomationId() const { return automationId_; }
    void SetAutomationId(const QString& id);

signals:
    void IsVisibleChanged();
    void IsEnabledChanged();
    void OpacityChanged();
    void BackgroundColorChanged();
    void MarginChanged();
    void WidthRequestChanged();
    void HeightRequestChanged();
    void HorizontalOptionsChanged();
    void AutomationIdChanged();

private:
    bool visible_ = true;
    bool enabled_ = true;
    qreal opacity_ = 1.0;
    QColor background_{Qt::transparent};
    QVariantList margin_{0, 0, 0, 0};
    qreal widthRequest_ = -1;
    qreal heightRequest_ = -1;
    QString horizontalOptions_ = QStringLiteral("Fill");
    QString automationId_;
};

// StackLayout, Grid, Frame, BoxView: a view whose visibility and colour pages set.
using Layout = View;

class Label : public Velmora::Kit::View {
    Q_OBJECT
    QML_NAMED_ELEMENT(LabelElement)
    QML_UNCREATABLE("elements belong to their page")
    Q_PROPERTY(QString Text READ Text WRITE SetText NOTIFY TextChanged)
    Q_PROPERTY(QColor TextColor READ TextColor WRITE SetTextColor NOTIFY TextColorChanged)
    Q_PROPERTY(QString FontSize READ FontSize WRITE SetFontSize NOTIFY FontSizeChanged)
    Q_PROPERTY(bool IsBold READ IsBold WRITE SetIsBold NOTIFY IsBoldChanged)
    Q_PROPERTY(QString HorizontalTextAlignment READ HorizontalTextAlignment WRITE SetHorizontalTextAlignment
                   NOTIFY HorizontalTextAlignmentChanged)
    Q_PROPERTY(QString LineBreakMode READ LineBreakMode WRITE SetLineBreakMode NOTIFY LineBreakModeChanged)
    Q_MOC_INCLUDE("FormattedText.h")
    // Text made of spans (FormattedText.h); null for a plain label.
    Q_PROPERTY(Velmora::Kit::FormattedString* FormattedText READ FormattedText NOTIFY FormattedTextChanged)
public:
    using View::View;
    QString Text() const { return text_; }
    void SetText(const QString& t);
    QColor TextColor() const { return textColor_; }
    void SetTextColor(const QColor& c);
    // A named size: Micro, Small, Medium, Large, Header, Title, Subtitle, Caption, Default.
    QString FontSize() const { return fontSize_; }
    void SetFontSize(const QString& named);
    bool IsBold() const { return bold_; }
    void SetIsBold(bool b);
    // Start, Center or End.
    QString HorizontalTextAlignment() const { return alignment_; }
    void SetHorizontalTextAlignment(const QString& a);
    // How a text too long for its line is shown: WordWrap (the default), CharacterWrap, NoWrap,
    // HeadTruncation, MiddleTruncation or TailTruncation.
    QString LineBreakMode() const { return lineBreakMode_; }
    void SetLineBreakMode(const QString& mode);
    // A tap (click) on the label, as its tap gesture recognizer reports it; ignored while the
    // label is disabled or hidden. An error of a handler is reported, never thrown into the window.
    Q_INVOKABLE void Tap();
    FormattedString* FormattedText() const { return formattedText_; }
    // The label takes the spans (the old ones are deleted); null makes it a plain label again.
    void SetFormattedText(FormattedString* text);

signals:
    void Tapped();
    void FormattedTextChanged();
    void TextChanged();
    void TextColorChanged();
    void FontSizeChanged();
    void IsBoldChanged();
    void HorizontalTextAlignmentChanged();
    void LineBreakModeChanged();

private:
    QString text_;
    QColor textColor_{Qt::transparent};
    QString fontSize_ = QStringLiteral("Default");
    bool bold_ = false;
    QString alignment_ = QStringLiteral("Start");
    QString lineBreakMode_ = QStringLiteral("WordWrap");
    FormattedString* formattedText_ = nullptr;
};

class Button : public Velmora::Kit::View {
    Q_OBJECT
    QML_NAMED_ELEMENT(ButtonElement)
    QML_UNCREATABLE("elements belong to their page")
    Q_PROPERTY(QString Text READ Text WRITE SetText NOTIFY TextChanged)
    Q_PROPERTY(QColor TextColor READ TextColor WRITE SetTextColor NOTIFY TextColorChanged)
    Q_PROPERTY(QString ImageSource READ ImageSource WRITE SetImageSource NOTIFY ImageSourceChanged)
public:
    using View::View;
    QString Text() const { return text_; }
    void SetText(const QString& t);
    QColor TextColor() const { return textColor_; }
    void SetTextColor(const QColor& c);
    QString ImageSource() const { return image_; }
    void SetImageSource(const QString& s);
    // A click by the user (or a test); ignored while the button is disabled or hidden. An error
    // of a handler is reported, never thrown into the window.
    Q_INVOKABLE void Click();

signals:
    void Clicked();
    void TextChanged();
    void TextColorChanged();
    void ImageSourceChanged();

private:
    QString text_;
    QColor textColor_{Qt::transparent};
    QString image_;
};

class Entry : public Velmora::Kit::View {
    Q_OBJECT
    QML_NAMED_ELEMENT(EntryElement)
    QML_UNCREATABLE("elements belong to their page")
    Q_PROPERTY(QString Text READ Text WRITE SetText NOTIFY TextChanged)
    Q_PROPERTY(QString Placeholder READ Placeholder WRITE SetPlaceholder NOTIFY PlaceholderChanged)
    Q_PROPERTY(bool IsPassword READ IsPassword WRITE SetIsPassword NOTIFY IsPasswordChanged)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE SetMaxLength NOTIFY MaxLengthChanged)
    Q_PROPERTY(bool IsNumeric READ IsNumeric NOTIFY KeyboardChanged)
    Q_PROPERTY(bool IsSpellCheckEnabled READ IsSpellCheckEnabled WRITE SetIsSpellCheckEnabled NOTIFY
                   IsSpellCheckEnabledChanged)
    Q_PROPERTY(bool IsTextPredictionEnabled READ IsTextPredictionEnabled WRITE SetIsTextPredictionEnabled
                   NOTIFY IsTextPredictionEnabledChanged)
public:
    using View::View;
    QString Text() const { return text_; }
    // Sets the text (cut to MaxLength) and raises TextChanged(old, new) when it differs.
    void SetText(const QString& t);
    QString Placeholder() const { return placeholder_; }
    void SetPlaceholder(const QString& p);
    bool IsPassword() const { return password_; }
    void SetIsPassword(bool v);
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int n);
    Kit::Keyboard Keyboard() const { return keyboard_; }
    void SetKeyboard(Kit::Keyboard k);
    bool IsNumeric() const { return keyboard_ == Kit::Keyboard::Numeric; }
    // Whether the input method may correct or complete what is typed (on by default).
    bool IsSpellCheckEnabled() const { return spellCheck_; }
    void SetIsSpellCheckEnabled(bool v);
    bool IsTextPredictionEnabled() const { return textPrediction_; }
    void SetIsTextPredictionEnabled(bool v);
    // The user pressed Enter.
    Q_INVOKABLE void Complete();

signals:
    void TextChanged(const QString& oldText, const QString& newText);
    void Completed();
    void PlaceholderChanged();
    void IsPasswordChanged();
    void MaxLengthChanged();
    void KeyboardChanged();
    void IsSpellCheckEnabledChanged();
    void IsTextPredictionEnabledChanged();

private:
    QString text_;
    QString placeholder_;
    bool password_ = false;
    bool spellCheck_ = true;
    bool textPrediction_ = true;
    int maxLength_ = -1;
    Kit::Keyboard keyboard_ = Kit::Keyboard::Default;
};

class Switch : public Velmora::Kit::View {
    Q_OBJECT
    QML_NAMED_ELEMENT(SwitchElement)
    QML_UNCREATABLE("elements belong to their page")
    Q_PROPERTY(bool IsToggled READ IsToggled WRITE SetIsToggled NOTIFY Toggled)
public:
    using View::View;
    bool IsToggled() const { return toggled_; }
    void SetIsToggled(bool v);

signals:
    void Toggled(bool value);

private:
    bool toggled_ = false;
};

class CheckBox : public Velmora::Kit::View {
    Q_OBJECT
    QML_NAMED_ELEMENT(CheckBoxElement)
    QML_UNCREATABLE("elements belong to their page")
    Q_PROPERTY(bool IsChecked READ IsChecked WRITE SetIsChecked NOTIFY CheckedChanged)
public:
    using View::View;
    bool IsChecked() const { return checked_; }
    void SetIsChecked(bool v);

signals:
    void CheckedChanged(bool value);

private:
    bool checked_ = false;
};

class Image : public Velmora::Kit::View {
    Q_OBJECT
    QML_NAMED_ELEMENT(ImageElement)
    QML_UNCREATABLE("elements belong to their page")
    Q_PROPERTY(QString Source READ Source WRITE SetSource NOTIFY SourceChanged)
public:
    using View::View;
    QString Source() const { return source_; }
    void SetSource(const QString& s);

signals:
    void SourceChanged();

private:
    QString source_;
};

// The rows of a ListView for its layout: one role, "item", the row object. Rows are not owned;
// a row object that is destroyed leaves the list.
class ItemsModel : public QAbstractListModel {
    Q_OBJECT
    QML_NAMED_ELEMENT(ItemsModel)
    QML_UNCREATABLE("the rows of a ListViewElement")
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    QList<QObject*> Rows() const;
    QObject* Row(int index) const { return rows_.value(index); }
    void Reset(const QList<QObject*>& rows);

signals:
    void RowRemoved(int index);

private:
    void removeDestroyed(QObject* row);
    QList<QPointer<QObject>> rows_;
};

// A list whose layout draws one row per object of ItemsSource, binding the row template to the
// object's properties. Setting ItemsSource (to a list, or to null for none) makes the layout
// read every row again and clears the selection; a selection (or a cleared selection) raises
// ItemSelected with the item and its index (null and -1 when cleared).
class ListView : public Velmora::Kit::View {
    Q_OBJECT
    QML_NAMED_ELEMENT(ListViewElement)
    QML_UNCREATABLE("elements belong to their page")
    Q_PROPERTY(QList<QObject*> ItemsSource READ ItemsSource NOTIFY ItemsSourceChanged)
    Q_PROPERTY(bool HasItemsSource READ HasItemsSource NOTIFY ItemsSourceChanged)
    // The rows for the layout (a model: rows are re-read when ItemsSource is set).
    Q_PROPERTY(Velmora::Kit::ItemsModel* Rows READ Rows CONSTANT)
    Q_PROPERTY(QObject* SelectedItem READ SelectedItem NOTIFY SelectedItemChanged)
    Q_PROPERTY(int SelectedItemIndex READ SelectedItemIndex NOTIFY SelectedItemChanged)
    Q_PROPERTY(int TabIndex READ TabIndex WRITE SetTabIndex NOTIFY TabIndexChanged)
public:
    explicit ListView(const QString& name = {}, QObject* parent = nullptr);
    QList<QObject*> ItemsSource() const { return rows_.Rows(); }
    bool HasItemsSource() const { return hasSource_; }
    // The list's objects become the rows, in order (not owned); the selection is cleared.
    void SetItemsSource(const QList<QObject*>& items);
    template <class T>
    requires(std::is_base_of_v<QObject, T> &&
             !std::is_same_v<T, QObject>) void SetItemsSource(const QList<T*>& items)
    {
        SetItemsSource(QList<QObject*>(items.cbegin(), items.cend()));
    }
    // ItemsSource = null: no rows.
    void SetItemsSource(std::nullptr_t);
    ItemsModel* Rows() { return &rows_; }
    QObject* SelectedItem() const { return selectedIndex_ >= 0 ? rows_.Row(selectedIndex_) : nullptr; }
    int SelectedItemIndex() const { return selectedIndex_; }
    int TabIndex() const { return tabIndex_; }
    void SetTabIndex(int i);
    // Selects row `index` (out of range: fails with std::out_of_range); -1 clears.
    void Select(int index);
    // The layout's selection: the same, with errors reported instead of thrown into the window.
    Q_INVOKABLE void SelectRow(int index);
    // A tap on row `index`: the row becomes the selection (ItemSelected when that changes), then
    // ItemTapped follows with the tapped row, on every tap, the same row again included. Ignored
    // while the list is disabled or hidden; out of range fails with std::out_of_range.
    void Tap(int index);
    // The layout's tap: the same, with errors reported instead of thrown into the window.
    Q_INVOKABLE void TapRow(int index);

signals:
    void ItemSelected(QObject* item, int index);
    void ItemTapped(QObject* item, int index);
    void ItemsSourceChanged();
    void SelectedItemChanged();
    void TabIndexChanged();

private:
    void rowRemoved(int index);
    ItemsModel rows_;
    bool hasSource_ = false;
    int selectedIndex_ = -1;
    int tabIndex_ = 0;
};

// One point of a chart series: a time and a value.
struct ChartPoint {
    QDateTime Time;
    double Value = 0;
};

// A line chart over time (date-time X, numeric Y) without axes or legend: the page (or a row
// object) sets its points, the layout's LineChart control draws them.
class Chart : public Velmora::Kit::View {
    Q_OBJECT
    QML_NAMED_ELEMENT(ChartElement)
    QML_UNCREATABLE("elements belong to their page")
    Q_PROPERTY(int PointCount READ PointCount NOTIFY PointsChanged)
    // Counts the changes of the points (the layout feeds its series again on each).
    Q_PROPERTY(int Revision READ Revision NOTIFY PointsChanged)
    Q_PROPERTY(QColor LineColor READ LineColor WRITE SetLineColor NOTIFY LineColorChanged)
    Q_PROPERTY(qreal LineWidth READ LineWidth WRITE SetLineWidth NOTIFY LineWidthChanged)
public:
    using View::View;
    // The points in time order (the chart sorts them); an empty list gives an empty chart area.
    void SetPoints(const QList<ChartPoint>& points);
    void Clear() { SetPoints({}); }
    // X is milliseconds since the epoch (UTC), Y the value.
    const QList<QPointF>& Points() const { return points_; }
    int PointCount() const { return static_cast<int>(points_.size()); }
    int Revision() const { return revision_; }
    QColor LineColor() const { return lineColor_; }
    void SetLineColor(const QColor& c);
    qreal LineWidth() const { return lineWidth_; }
    void SetLineWidth(qreal w);
    // The layout's series (a Qt Charts XY series) takes the points in one step, and its axes the
    // range of the points, hidden; its chart view is laid out and drawn at once, so that the next
    // frame shows the new line. Anything that is not such a series is ignored.
    Q_INVOKABLE void Feed(QObject* series) const;

signals:
    void PointsChanged();
    void LineColorChanged();
    void LineWidthChanged();

private:
    QList<QPointF> points_;
    int revision_ = 0;
    QColor lineColor_{Qt::black};
    qreal lineWidth_ = 1.5;
};

class BusyIndicator : public Velmora::Kit::View {
    Q_OBJECT
    QML_NAMED_ELEMENT(BusyIndicatorElement)
    QML_UNCREATABLE("elements belong to their page")
    Q_PROPERTY(bool IsBusy READ IsBusy WRITE SetIsBusy NOTIFY IsBusyChanged)
public:
    using View::View;
    bool IsBusy() const { return busy_; }
    void SetIsBusy(bool v);

signals:
    void IsBusyChanged();

private:
    bool busy_ = false;
};

// The controls kit's selection box (not editable, one selection): a list of items, the selected
// index and item, and SelectionChanged on every change of the selection, by the user or by page
// code (a cleared selection gives a null item and -1). A new ItemsSource clears the selection
// without SelectionChanged; page code then selects what it wants.
class ComboBox : public Velmora::Kit::View {
    Q_OBJECT
    QML_NAMED_ELEMENT(ComboBoxElement)
    QML_UNCREATABLE("elements belong to their page")
    Q_PROPERTY(QVariantList ItemsSource READ ItemsSource NOTIFY ItemsSourceChanged)
    Q_PROPERTY(int SelectedIndex READ SelectedIndex NOTIFY SelectedItemChanged)
    Q_PROPERTY(QVariant SelectedItem READ SelectedItem NOTIFY SelectedItemChanged)
public:
    using View::View;
    QVariantList ItemsSource() const { return items_; }
    void SetItemsSource(const QVariantList& items);
    int SelectedIndex() const { return selectedIndex_; }
    // Selects item `index` (-1 clears); out of range fails with std::out_of_range.
    void SetSelectedIndex(int index);
    QVariant SelectedItem() const { return selectedIndex_ >= 0 ? items_.value(selectedIndex_) : QVariant(); }
    // The user's choice in the window: the same, with errors reported instead of thrown.
    Q_INVOKABLE void SelectRow(int index);

signals:
    void SelectionChanged(const QVariant& value, int index);
    void ItemsSourceChanged();
    void SelectedItemChanged();

private:
    QVariantList items_;
    int selectedIndex_ = -1;
};

} // namespace Velmora::Kit
