#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

namespace Velmora::Kit {

// Writes `content` to `path` through QSaveFile on the thread pool, so the flush to disk never
// holds the UI thread and a failed write leaves no partial file. Gives the error text, or an
// empty text when the file is in place.
QCoro::Task<QString> WriteFileAtomicallyAsync(QString path, QByteArray content);

} // namespace Velmora::Kit
