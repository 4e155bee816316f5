/*
 * Implements a layout whose children live in a single list inside its ViewsModel, so page code and
 * the drawn rows see the same order. Insert and detach change that list through the model's row
 * calls and emit the layout's signals afterwards, when the list is already up to date. Ownership
 * runs through the QObject parent, while membership is decided by the list; the two differ for a
 * removed child that still waits for its deletion.
 */
#include "Containers.h"
#include "Pickers.h"

#include <stdexcept>

namespace Velmora::Kit {

namespace {
constexpr int ViewRole = Qt::UserRole + 1;
constexpr int KindRole = Qt::UserRole + 2;
} // namespace

// ---- ViewsModel ---------------------------------------------------------------------------

int ViewsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(views_.size());
}

QVariant ViewsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= views_.size())
        return {};
    View* v = views_.at(index.row());
    if (role == ViewRole)
        return QVariant::fromValue<QObject*>(v);
    if (role == KindRole)
        return KindOf(v);
    return {};
}

QHash<int, QByteArray> ViewsModel::roleNames() const
{
    return {{ViewRole, "view"}, {KindRole, "kind"}};
}

// Walks from the object's own class towards QObject and compares each step with the whole table,
// so the order of the table does not matter. A class derived from Button misses on the first step
// and gives "Button" on the second. Null, or a class with no listed base, gives an empty text.
QString ViewsModel::KindOf(const QObject* view)
{
    // The nearest kit type: a page's own class derived from Label is drawn as a label.
    static const QList<std::pair<const QMetaObject*, QString>> kinds{
        {&Label::staticMetaObject, QStringLiteral("Label")},
        {&Button::staticMetaObject, QStringLiteral("Button")},
        {&Entry::staticMetaObject, QStringLiteral("Entry")},
        {&CheckBox::staticMetaObject, QStringLiteral("CheckBox")},
        {&Switch::staticMetaObject, QStringLiteral("Switch")},
        {&Image::staticMetaObject, QStringLiteral("Image")},
        {&StackLayout::staticMetaObject, QStringLiteral("StackLayout")},
        {&Stepper::staticMetaObject, QStringLiteral("Stepper")},
        {&DatePicker::staticMetaObject, QStringLiteral("DatePicker")},
    };
    for (const QMetaObject* m = view ? view->metaObject() : nullptr; m; m = m->superClass())
        for (const auto& [meta, name] : kinds)
            if (m == meta)
                return name;
    return {};
}

// The begin call must come before the list changes and the end call after it, or attached views
// lose track of their rows. The index is not checked here; StackLayout does that.
void ViewsModel::insert(int index, View* view)
{
    beginInsertRows({}, index, index);
    views_.insert(index, view);
    endInsertRows();
}

void ViewsModel::remove(int index)
{
    beginRemoveRows({}, index, index);
    views_.removeAt(index);
    endRemoveRows();
}

void ViewsModel::reset(const QList<View*>& views)
{
    beginResetModel();
    views_ = views;
    endResetModel();
}

// ---- StackLayout --------------------------------------------------------------------------

StackLayout::StackLayout(const QString& name, QObject* parent) : View(name, parent) {}

StackLayout::~StackLayout()
{
    // The list is copied and emptied first, so code that runs while a child is being deleted finds
    // no children here. Deleting a child also takes it out of the QObject children, so the base
    // destructor does not meet it again.
    const QList<View*> children = model_.views_;
    model_.views_.clear();
    for (View* v : children) {
        disconnect(v, nullptr, this, nullptr);
        delete v;
    }
}

void StackLayout::SetOrientation(const QString& orientation)
{
    if (orientation != QLatin1String("Vertical") && orientation != QLatin1String("Horizontal"))
        throw std::invalid_argument("StackLayout.Orientation: Vertical or Horizontal, not " +
                                    orientation.toStdString());
    if (orientation == orientation_)
        return;
    orientation_ = orientation;
    emit OrientationChanged();
}

void StackLayout::SetSpacing(qreal spacing)
{
    if (spacing == spacing_)
        return;
    spacing_ = spacing;
    emit SpacingChanged();
}

View* StackLayout::ChildAt(int index) const
{
    if (index < 0 || index >= Count())
        throw std::logic_error("StackLayout: no child " + std::to_string(index));
    return model_.views_.at(index);
}

StackLayout* StackLayout::ParentOf(const View* view)
{
    auto* layout = view ? qobject_cast<StackLayout*>(view->parent()) : nullptr;
    // The parent alone is not enough: a child given to RemoveAt or Clear keeps this parent until
    // it is deleted, but is no longer in the list.
    return layout && layout->Contains(view) ? layout : nullptr;
}

void StackLayout::checkAdoptable(const View* child) const
{
    if (!child)
        throw std::logic_error("StackLayout: a null child");
    if (ParentOf(child))
        throw std::logic_error("StackLayout: the view is already a child of a layout");
    // Starts at this layout and climbs its parents. If outer holds inner, inner.Add(outer) meets
    // outer on the second step and fails; otherwise the two would own each other.
    for (const QObject* up = this; up; up = up->parent())
        if (up == child)
            throw std::logic_error("StackLayout: a layout cannot hold itself or a layout that holds it");
}

void StackLayout::Add(View* child)
{
    Insert(Count(), child);
}

void StackLayout::Insert(int index, View* child)
{
    // Both checks come before the first change, so a failed call leaves the child with its old
    // parent. An index equal to Count() appends: with 3 children, 3 is accepted and 4 fails.
    checkAdoptable(child);
    if (index < 0 || index > Count())
        throw std::logic_error("StackLayout: no place " + std::to_string(index));
    child->setParent(this);
    connect(child, &QObject::destroyed, this, &StackLayout::childDestroyed);
    model_.insert(index, child);
    emit ChildAdded(child);
    emit ChildrenChanged();
}

// The shared part of RemoveAt and Take. It leaves the child alive and still parented here, so
// ChildRemoved hands out a usable object and the caller then decides between deletion and release.
void StackLayout::detach(int index)
{
    View* child = model_.views_.at(index);
    disconnect(child, &QObject::destroyed, this, &StackLayout::childDestroyed);
    model_.remove(index);
    emit ChildRemoved(child);
    emit ChildrenChanged();
}

bool StackLayout::Remove(View* child)
{
    const int index = IndexOf(child);
    if (index < 0)
        return false;
    RemoveAt(index);
    return true;
}

void StackLayout::RemoveAt(int index)
{
    View* child = ChildAt(index);
    detach(index);
    // If the layout itself is deleted before the event loop gets to this, the child goes with it
    // as its QObject child.
    child->deleteLater();
}

void StackLayout::Clear()
{
    if (Count() == 0)
        return;
    const QList<View*> children = model_.views_;
    for (View* v : children)
        disconnect(v, &QObject::destroyed, this, &StackLayout::childDestroyed);
    // One reset replaces a removal per row. Listeners of ChildRemoved therefore see Count() at 0
    // from the first child on, and ChildrenChanged comes once at the end.
    model_.reset({});
    for (View* v : children) {
        emit ChildRemoved(v);
        v->deleteLater();
    }
    emit ChildrenChanged();
}

View* StackLayout::Take(View* child)
{
    const int index = IndexOf(child);
    if (index < 0)
        throw std::logic_error("StackLayout.Take: not a child");
    detach(index);
    // Without this the layout's destructor would still delete the child that the caller now owns.
    child->setParent(nullptr);
    return child;
}

QList<View*> StackLayout::Descendants() const
{
    QList<View*> all;
    // A layout comes before its own children: a, L holding b and c, then d gives a, L, b, c, d.
    for (View* v : Children()) {
        all << v;
        if (auto* layout = qobject_cast<StackLayout*>(v))
            all << layout->Descendants();
    }
    return all;
}

// QObject emits destroyed from its own destructor, when the View part is already gone. That is why
// ChildRemoved, which passes a View, is not emitted here. Stopping at the first match is enough,
// because checkAdoptable refuses a view that is already in a layout.
void StackLayout::childDestroyed(QObject* child)
{
    // Deleted by someone else: it leaves the list (the pointer is only compared).
    for (int i = 0; i < Count(); ++i) {
        if (static_cast<QObject*>(model_.views_.at(i)) != child)
            continue;
        model_.remove(i);
        emit ChildrenChanged();
        return;
    }
}

} // namespace Velmora::Kit
