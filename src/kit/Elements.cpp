/*
 * Holds the state of a page's controls and signals its changes to the layout and to page code.
 * Most setters drop a value equal to the stored one, then store and signal. Input from the window
 * comes through wrappers such as Click, SelectRow and TapRow, which run the handlers inside
 * ReportErrors, while Select, Tap and SetSelectedIndex throw to page code. ListView keeps its rows
 * in an ItemsModel and corrects its selection when a row object dies. Chart keeps sorted points
 * and pushes them into a Qt Charts series when the layout calls Feed.
 */
#include "Elements.h"
#include "DebugLog.h"
#include "FormattedText.h"

#include <QChart>
#include <QCoreApplication>
#include <QDateTimeAxis>
#include <QGraphicsScene>
#include <QGraphicsWidget>
#include <QValueAxis>
#include <QXYSeries>
#include <algorithm>
#include <stdexcept>

namespace Velmora::Kit {

// Generates a setter that stores first and signals afterwards, so a handler reading the property
// gets the new value. The early return on an equal value also ends the loop when a two-way binding
// writes the same value back.
#define VELMORA_SETTER(Class, Name, Type, member)                                                            \
    void Class::Set##Name(Type v)                                                                            \
    {                                                                                                        \
        if (member == v)                                                                                     \
            return;                                                                                          \
        member = v;                                                                                          \
        emit Name##Changed();                                                                                \
    }

View::View(const QString& name, QObject* parent) : QObject(parent)
{
    setObjectName(name);
}

VELMORA_SETTER(View, IsVisible, bool, visible_)
VELMORA_SETTER(View, IsEnabled, bool, enabled_)
VELMORA_SETTER(View, Opacity, qreal, opacity_)
void View::SetBackgroundColor(const QColor& c)
{
    const QColor next = c.isValid() ? c : QColor(Qt::transparent); // unset: the layout's default
    if (background_ == next)
        return;
    background_ = next;
    emit BackgroundColorChanged();
}

// There is no comparison here: MarginChanged follows each call, even with the same four numbers.
void View::SetMargin(qreal left, qreal top, qreal right, qreal bottom)
{
    margin_ = {left, top, right, bottom};
    emit MarginChanged();
}

VELMORA_SETTER(View, WidthRequest, qreal, widthRequest_)
VELMORA_SETTER(View, HeightRequest, qreal, heightRequest_)
VELMORA_SETTER(View, AutomationId, const QString&, automationId_)

void View::SetHorizontalOptions(const QString& options)
{
    QString next = options;
    // "AndExpand" has 9 letters, so "CenterAndExpand" becomes "Center". The check below runs on
    // the shortened text, and the bare word "AndExpand" becomes empty and is refused.
    if (next.endsWith(QLatin1String("AndExpand")))
        next.chop(9);
    static const QStringList known{QStringLiteral("Start"), QStringLiteral("Center"), QStringLiteral("End"),
                                   QStringLiteral("Fill")};
    // Thrown before anything is stored, so a refused value leaves the old option in place.
    if (!known.contains(next))
        throw std::invalid_argument("HorizontalOptions: unknown value " + options.toStdString());
    if (next == horizontalOptions_)
        return;
    horizontalOptions_ = next;
    emit HorizontalOptionsChanged();
}

VELMORA_SETTER(Label, Text, const QString&, text_)
VELMORA_SETTER(Label, TextColor, const QColor&, textColor_)
VELMORA_SETTER(Label, FontSize, const QString&, fontSize_)
VELMORA_SETTER(Label, IsBold, bool, bold_)
VELMORA_SETTER(Label, HorizontalTextAlignment, const QString&, alignment_)
VELMORA_SETTER(Label, LineBreakMode, const QString&, lineBreakMode_)

void Label::Tap()
{
    if (IsEnabled() && IsVisible())
        ReportErrors("Label.Tapped", [this] { emit Tapped(); });
}

void Label::SetFormattedText(FormattedString* text)
{
    // Setting the same object again must stop here, or the delete below would destroy the text
    // that is to be kept.
    if (text == formattedText_)
        return;
    delete formattedText_;
    formattedText_ = text;
    // As the parent, the label also deletes the text when it is itself destroyed.
    if (text)
        text->setParent(this);
    emit FormattedTextChanged();
}

VELMORA_SETTER(Button, Text, const QString&, text_)
VELMORA_SETTER(Button, TextColor, const QColor&, textColor_)
VELMORA_SETTER(Button, ImageSource, const QString&, image_)

void Button::Click()
{
    if (IsEnabled() && IsVisible())
        ReportErrors("Button.Clicked", [this] { emit Clicked(); });
}

void Entry::Complete()
{
    ReportErrors("Entry.Completed", [this] { emit Completed(); });
}

void Entry::SetText(const QString& t)
{
    // With a MaxLength of 5, "1234567" becomes "12345"; a negative MaxLength means no limit. The
    // comparison uses the cut text, so typing past the limit raises no TextChanged.
    const QString next = maxLength_ >= 0 ? t.left(maxLength_) : t;
    if (next == text_)
        return;
    // Copied before the overwrite, because the signal carries both texts.
    const QString old = text_;
    text_ = next;
    emit TextChanged(old, text_);
}

VELMORA_SETTER(Entry, Placeholder, const QString&, placeholder_)
VELMORA_SETTER(Entry, IsPassword, bool, password_)
VELMORA_SETTER(Entry, MaxLength, int, maxLength_)
VELMORA_SETTER(Entry, Keyboard, Kit::Keyboard, keyboard_)
VELMORA_SETTER(Entry, IsSpellCheckEnabled, bool, spellCheck_)
VELMORA_SETTER(Entry, IsTextPredictionEnabled, bool, textPrediction_)

void Switch::SetIsToggled(bool v)
{
    if (toggled_ == v)
        return;
    toggled_ = v;
    emit Toggled(v);
}

void CheckBox::SetIsChecked(bool v)
{
    if (checked_ == v)
        return;
    checked_ = v;
    emit CheckedChanged(v);
}

VELMORA_SETTER(Image, Source, const QString&, source_)

// ---- ListView ----------------------------------------------------------------------------

namespace {
constexpr int ItemRole = Qt::UserRole + 1;
}

int ItemsModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant ItemsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size() || role != ItemRole)
        return {};
    return QVariant::fromValue<QObject*>(rows_.at(index.row()).data());
}

QHash<int, QByteArray> ItemsModel::roleNames() const
{
    return {{ItemRole, "item"}};
}

QList<QObject*> ItemsModel::Rows() const
{
    QList<QObject*> list;
    list.reserve(rows_.size());
    for (const auto& r : rows_)
        list << r.data();
    return list;
}

// Swaps the rows for the non-null objects given. Replacing 3 rows with 3 sends one dataChanged for
// rows 0 to 2; replacing 3 with 4, or with none, is a model reset.
void ItemsModel::Reset(const QList<QObject*>& rows)
{
    QList<QObject*> next;
    next.reserve(rows.size());
    for (QObject* r : rows)
        if (r) // a null row has nothing to show
            next << r;
    // Old rows are released first; otherwise an object no longer in the list would still call
    // removeDestroyed when it dies.
    for (const auto& r : rows_)
        if (r)
            disconnect(r, &QObject::destroyed, this, nullptr);
    // As many rows as before: the views keep their row items and read every row again, instead
    // of building them anew (rows with charts cost a lot to build, and a list that is refreshed
    // every minute would build them every minute).
    const bool inPlace = !next.isEmpty() && next.size() == rows_.size();
    // The begin call must come before rows_ changes and pair with endResetModel below.
    if (!inPlace)
        beginResetModel();
    rows_.clear();
    for (QObject* r : std::as_const(next)) {
        rows_ << r;
        // The unique connection lets an object appear twice in the list and still call
        // removeDestroyed once; that one pass removes both of its rows.
        connect(r, &QObject::destroyed, this, &ItemsModel::removeDestroyed, Qt::UniqueConnection);
    }
    if (inPlace)
        emit dataChanged(index(0), index(static_cast<int>(rows_.size()) - 1), {ItemRole});
    else
        endResetModel();
}

void ItemsModel::removeDestroyed(QObject* row)
{
    // The pointer is already cleared: the destroyed rows are the null ones.
    Q_UNUSED(row)
    for (int i = static_cast<int>(rows_.size()) - 1; i >= 0; --i) {
        // Going from the end keeps the lower indexes valid after each removal. With rows 1 and 3
        // null, RowRemoved reports 3 and then 1, each after the model has already shrunk.
        if (rows_.at(i))
            continue;
        beginRemoveRows({}, i, i);
        rows_.removeAt(i);
        endRemoveRows();
        emit RowRemoved(i);
    }
}

ListView::ListView(const QString& name, QObject* parent) : View(name, parent)
{
    // The model finds destroyed rows by itself; this connection lets the list correct its selected
    // index afterwards.
    connect(&rows_, &ItemsModel::RowRemoved, this, &ListView::rowRemoved);
}

void ListView::SetItemsSource(const QList<QObject*>& items)
{
    const bool hadSelection = selectedIndex_ >= 0;
    // Cleared before the rows change, so a handler running during Reset can't pair the old index
    // with a new row.
    selectedIndex_ = -1;
    hasSource_ = true;
    rows_.Reset(items);
    emit ItemsSourceChanged();
    if (hadSelection)
        emit SelectedItemChanged();
}

// The list overload sets hasSource_ to true, so the flag is cleared after it, and a second
// ItemsSourceChanged makes HasItemsSource be read again.
void ListView::SetItemsSource(std::nullptr_t)
{
    SetItemsSource(QList<QObject*>{});
    hasSource_ = false;
    emit ItemsSourceChanged();
}

void ListView::rowRemoved(int index)
{
    emit ItemsSourceChanged();
    // With row 4 selected, removing row 6 changes nothing, removing row 2 moves the index to 3,
    // and removing row 4 clears it. SelectedItemChanged follows a change, but ItemSelected does
    // not.
    if (selectedIndex_ < 0 || index > selectedIndex_)
        return;
    // The selected row itself went away: nothing is selected any more.
    selectedIndex_ = index == selectedIndex_ ? -1 : selectedIndex_ - 1;
    emit SelectedItemChanged();
}

VELMORA_SETTER(ListView, TabIndex, int, tabIndex_)

void ListView::Select(int index)
{
    // Here -1 is allowed and clears the selection; on an empty list it is the only index accepted.
    if (index < -1 || index >= rows_.rowCount())
        throw std::out_of_range("ListView.Select: no row " + std::to_string(index));
    if (index == selectedIndex_)
        return;
    selectedIndex_ = index;
    emit SelectedItemChanged();
    emit ItemSelected(SelectedItem(), index);
}

void ListView::SelectRow(int index)
{
    ReportErrors("ListView.ItemSelected", [this, index] { Select(index); });
}

void ListView::Tap(int index)
{
    // The range is checked before the enabled state, so a bad index throws even on a disabled or
    // hidden list.
    if (index < 0 || index >= rows_.rowCount())
        throw std::out_of_range("ListView.Tap: no row " + std::to_string(index));
    if (!IsEnabled() || !IsVisible())
        return;
    // The row is held before the selection's handlers run: they may clear or replace the rows.
    QPointer<QObject> item = rows_.Row(index);
    Select(index);
    // If a selection handler destroyed the row object, the QPointer is null and handlers get a
    // null item with the original index.
    emit ItemTapped(item.data(), index);
}

void ListView::TapRow(int index)
{
    ReportErrors("ListView.ItemTapped", [this, index] { Tap(index); });
}

// ---- Chart -------------------------------------------------------------------------------

namespace {
// Qt Charts lays out and draws a chart view's scene on posted events, a frame or two after its
// series changed: the window would show the old line (or none) first, then draw once or twice
// more. Delivering those events now lets the next frame show the finished chart. Events posted
// while they are delivered wait for the next round, hence the few rounds.
void SettleChartView(QXYSeries* series)
{
    // A series that has not been added to a chart has none, and a chart outside a scene has
    // nothing to settle.
    QChart* chart = series->chart();
    QGraphicsScene* scene = chart ? chart->scene() : nullptr;
    if (!scene)
        return;
    QObject* view = scene->parent(); // the chart view, which draws the scene into its image
    for (int round = 0; round < 3; ++round) {
        // Layout requests go first, since they set the geometry; then come the calls queued on the
        // scene, and last those on the view. Only these event types are delivered, so other posted
        // events keep their turn.
        for (QGraphicsItem* item : scene->items())
            if (item->isWidget())
                QCoreApplication::sendPostedEvents(static_cast<QGraphicsWidget*>(item),
                                                   QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents(scene, QEvent::MetaCall);
        if (view)
            QCoreApplication::sendPostedEvents(view, QEvent::MetaCall);
    }
}
} // namespace

void Chart::SetPoints(const QList<ChartPoint>& points)
{
    QList<QPointF> next;
    next.reserve(points.size());
    for (const ChartPoint& p : points)
        if (p.Time.isValid())
            next << QPointF(static_cast<qreal>(p.Time.toMSecsSinceEpoch()), p.Value);
    // Feed takes the first and last points as the time range and relies on this order. Points with
    // equal times keep the order in which they were given.
    std::stable_sort(next.begin(), next.end(),
                     [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
    // Compared after filtering and sorting, so the same points with distinct times in another
    // order count as unchanged and cause no redraw.
    if (next == points_)
        return;
    points_ = std::move(next);
    // Raised before the signal, because Revision is announced by PointsChanged too.
    ++revision_;
    emit PointsChanged();
}

VELMORA_SETTER(Chart, LineColor, const QColor&, lineColor_)
VELMORA_SETTER(Chart, LineWidth, qreal, lineWidth_)

void Chart::Feed(QObject* target) const
{
    auto* series = qobject_cast<QXYSeries*>(target);
    if (!series)
        return;
    // Replaces the whole list with a single signal, where adding points singly would signal for
    // each.
    series->replace(points_);
    // An empty list must leave here: first, last and the lowest and highest values below need at
    // least one point.
    if (points_.isEmpty()) {
        for (QAbstractAxis* axis : series->attachedAxes())
            axis->setVisible(false);
        SettleChartView(series);
        return;
    }
    qreal minX = points_.first().x(), maxX = points_.last().x();
    const auto [lowest, highest] = std::minmax_element(
        points_.cbegin(), points_.cend(), [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
    qreal minY = lowest->y(), maxY = highest->y();
    // A single point at 1000000 ms gets the range 970000 to 1030000, which avoids a range of zero
    // width.
    if (maxX - minX < 1000) { // one point (or one moment): a minute around it
        minX -= 30000;
        maxX += 30000;
    }
    // Some room above and below the line, as a chart's normal range padding gives.
    const qreal pad = maxY > minY ? (maxY - minY) * 0.05 : std::max<qreal>(1, qAbs(maxY) * 0.05);
    // Values from 10 to 30 give a pad of 1 and the range 9 to 31. A flat line at 200 gets 190 to
    // 210, and one at 0 gets -1 to 1, so the range is never empty.
    minY -= pad;
    maxY += pad;
    for (QAbstractAxis* axis : series->attachedAxes()) {
        axis->setVisible(false);
        // A date-time axis takes QDateTime values, while a plain value axis takes the same
        // milliseconds as numbers.
        if (axis->orientation() == Qt::Horizontal) {
            if (auto* time = qobject_cast<QDateTimeAxis*>(axis))
                time->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(minX), Qt::UTC),
                               QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(maxX), Qt::UTC));
            else if (auto* value = qobject_cast<QValueAxis*>(axis))
                value->setRange(minX, maxX);
        } else if (auto* value = qobject_cast<QValueAxis*>(axis)) {
            // Only a value axis gets the vertical range; another kind of axis is just hidden.
            value->setRange(minY, maxY);
        }
    }
    SettleChartView(series);
}

VELMORA_SETTER(BusyIndicator, IsBusy, bool, busy_)

void ComboBox::SetItemsSource(const QVariantList& items)
{
    items_ = items;
    // Remembered before the reset, so SelectedItemChanged is sent only if something was selected.
    // The index is cleared before ItemsSourceChanged, so handlers can't read a new item through
    // the old index.
    const bool hadSelection = selectedIndex_ >= 0;
    selectedIndex_ = -1;
    emit ItemsSourceChanged();
    if (hadSelection)
        emit SelectedItemChanged();
}

void ComboBox::SetSelectedIndex(int index)
{
    // Checked before any change, so a refused index leaves the selection as it was.
    if (index < -1 || index >= items_.size())
        throw std::out_of_range("ComboBox.SelectedIndex: no item " + std::to_string(index));
    if (index == selectedIndex_)
        return;
    selectedIndex_ = index;
    // The property signal comes first, so bindings are up to date when the SelectionChanged
    // handlers run.
    emit SelectedItemChanged();
    emit SelectionChanged(SelectedItem(), index);
}

void ComboBox::SelectRow(int index)
{
    ReportErrors("ComboBox.SelectionChanged", [this, index] { SetSelectedIndex(index); });
}

#undef VELMORA_SETTER

} // namespace Velmora::Kit
