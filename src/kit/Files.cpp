/*
 * Runs the whole save as one pool job that owns its path and bytes, then resumes the coroutine
 * with the error text.
 */
#include "Files.h"

#include <QCoroFuture>
#include <QSaveFile>
#include <QtConcurrent>

namespace Velmora::Kit {

QCoro::Task<QString> WriteFileAtomicallyAsync(QString path, QByteArray content)
{
    auto write = [](QString target, QByteArray bytes) -> QString {
        QSaveFile file(target);
        // Only commit() replaces the target, and it is reached only after a full write.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            return file.errorString();
        return {};
    };
    QFuture<QString> written = QtConcurrent::run(write, std::move(path), std::move(content));
    const QString error = co_await written;
    co_return error;
}

} // namespace Velmora::Kit
