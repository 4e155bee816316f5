/*
 * Wraps each change of the page list in the model notifications Qt requires, so attached views
 * follow a push or pop row by row, while clearing resets them as a whole.
 */
#include "PageStackModel.h"
#include "Page.h"

namespace Velmora::Kit {

int PageStackModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(pages_.size());
}

QVariant PageStackModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= pages_.size() || role != Qt::UserRole)
        return {};
    // The list holds weak pointers, so a page deleted elsewhere keeps its row and reads as null
    // here.
    return QVariant::fromValue<QObject*>(pages_[index.row()].data());
}

QHash<int, QByteArray> PageStackModel::roleNames() const
{
    return {{Qt::UserRole, "page"}};
}

void PageStackModel::Append(Page* page)
{
    const int row = static_cast<int>(pages_.size());
    beginInsertRows({}, row, row);
    pages_.append(page);
    endInsertRows();
}

Page* PageStackModel::TakeLast()
{
    // The list must not be empty, or the row would be -1.
    const int row = static_cast<int>(pages_.size()) - 1;
    beginRemoveRows({}, row, row);
    Page* page = pages_.takeLast();
    endRemoveRows();
    return page;
}

void PageStackModel::Clear()
{
    if (pages_.isEmpty())
        return;
    beginResetModel();
    pages_.clear();
    endResetModel();
}

} // namespace Velmora::Kit
