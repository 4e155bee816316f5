#pragma once
#include "Elements.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace Velmora::Kit {

// The children of a StackLayout for its layout: roles "view" (the child element) and "kind"
// (the kit type that draws it: "Label", "Button", "Entry", "CheckBox", "Switch", "Image",
// "StackLayout", "Stepper", "DatePicker", or "" for a view the layout cannot draw). Rows come and
// go one at a time, so the views of the other children stay as they are (text being typed).
class ViewsModel : public QAbstractListModel {
    Q_OBJECT
    QML_NAMED_ELEMENT(ViewsModel)
    QML_UNCREATABLE("the children of a StackLayoutElement")
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    static QString KindOf(const QObject* view);

private:
    friend class StackLayout;
    void insert(int index, View* view);
    void remove(int index);
    void reset(const QList<View*>& views);
    QList<View*> views_;
};

// A layout whose children page code adds and removes at run time (the design's StackLayout with
// its Children): the children are drawn one after another, vertically or horizontally, each with
// its own WidthRequest, HeightRequest and HorizontalOptions. The layout owns its children: a
// removed child is deleted once the event loop turns again (its own handler may still be running,
// as when a row's button removes its row); Take hands a child back instead.
//
// Misuse fails with std::logic_error and changes nothing: a view already in a layout, the layout
// itself or one that holds it, a null view, or an index out of range.
class StackLayout : public Velmora::Kit::View {
    Q_OBJECT
    QML_NAMED_ELEMENT(StackLayoutElement)
    QML_UNCREATABLE("elements belong to their page")
    // "Vertical" (the default) or "Horizontal".
    Q_PROPERTY(QString Orientation READ Orientation WRITE SetOrientation NOTIFY OrientationChanged)
    Q_PROPERTY(qreal Spacing READ Spacing WRITE SetSpacing NOTIFY SpacingChanged)
    Q_PROPERTY(int Count READ Count NOTIFY ChildrenChanged)
    Q_PROPERTY(Velmora::Kit::ViewsModel* ChildrenModel READ ChildrenModel CONSTANT)
public:
    explicit StackLayout(const QString& name = {}, QObject* parent = nullptr);
    ~StackLayout() override;

    QString Orientation() const { return orientation_; }
    void SetOrientation(const QString& orientation); // unknown values fail with std::invalid_argument
    qreal Spacing() const { return spacing_; }
    void SetSpacing(qreal spacing);

    // The children in order, and the operations of a children list.
    QList<View*> Children() const { return model_.views_; }
    int Count() const { return static_cast<int>(model_.views_.size()); }
    View* ChildAt(int index) const; // out of range: std::logic_error
    int IndexOf(const View* child) const { return static_cast<int>(model_.views_.indexOf(child)); }
    bool Contains(const View* child) const { return IndexOf(child) >= 0; }
    void Add(View* child); // takes the child
    void Insert(int index, View* child);
    bool Remove(View* child); // false (nothing done) when it is not a child
    void RemoveAt(int index);
    void Clear();
    // Takes a child out without deleting it; the caller owns it afterwards.
    View* Take(View* child);

    // Every view inside the layout, depth first (children of child layouts included).
    QList<View*> Descendants() const;
    // Children whose type is exactly T (not a type derived from it), as the design's pages tell
    // labels from buttons.
    template <class T>
    QList<T*> ChildrenOfExactType() const
    {
        QList<T*> found;
        for (View* v : Children())
            if (v->metaObject() == &T::staticMetaObject)
                found << static_cast<T*>(v);
        return found;
    }
    // The layout a view is a child of (the view's Parent in the design), else null.
    static StackLayout* ParentOf(const View* view);

    ViewsModel* ChildrenModel() { return &model_; }

signals:
    void ChildAdded(Velmora::Kit::View* child);
    void ChildRemoved(Velmora::Kit::View* child);
    void ChildrenChanged();
    void OrientationChanged();
    void SpacingChanged();

private:
    void checkAdoptable(const View* child) const;
    void detach(int index);
    void childDestroyed(QObject* child);
    ViewsModel model_;
    QString orientation_ = QStringLiteral("Vertical");
    qreal spacing_ = 6;
};

} // namespace Velmora::Kit
