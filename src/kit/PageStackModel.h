#pragma once
#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace Velmora::Kit {

class Page;

// A stack of pages as a list model (role "page"): views add and remove only the rows that
// change, so the layouts of the pages that stay keep their state.
class PageStackModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<QPointer<Page>>& Pages() const { return pages_; }
    void Append(Page* page);
    Page* TakeLast();
    void Clear();

private:
    QList<QPointer<Page>> pages_;
};

} // namespace Velmora::Kit
