#include "SaveFileService.h"
#include "Head.h"

#include "kit/DebugLog.h"
#include "kit/DependencyService.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QDir>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickView>
#include <QQuickWindow>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent>
#include <stdexcept>

namespace Velmora::Linux {

namespace {

const QUrl DialogLayout(QStringLiteral("qrc:/qt/qml/Velmora/controls/SaveFileDialog.qml"));

QQmlEngine* engineOf(QQuickWindow* window)
{
    if (auto* view = qobject_cast<QQuickView*>(window))
        return view->engine();
    return qmlEngine(window);
}

// Hears the dialog's one answer; a dialog that goes away unanswered counts as cancelled.
class DialogAnswer : public QObject {
    Q_OBJECT
public:
    bool accepted = false;
    QUrl file;
public slots:
    void finished(bool ok, const QUrl& chosen)
    {
        accepted = ok;
        file = chosen;
        emit Done();
    }
signals:
    void Done();
};

} // namespace

// ---- QmlSaveFilePicker --------------------------------------------------------------------

QmlSaveFilePicker::QmlSaveFilePicker(WindowSource window) : window_(std::move(window))
{
    if (!window_)
        window_ = [] { return Window::Current()->Shell().Window(); };
}

QCoro::Task<std::optional<QString>> QmlSaveFilePicker::PickSaveFile(SaveFileRequest request)
{
    QQuickWindow* window = window_();
    QQmlEngine* engine = window ? engineOf(window) : nullptr;
    if (!engine)
        throw std::runtime_error("the save dialog has no window to show in");
    QQmlComponent component(engine, DialogLayout);
    const QVariantMap initial{
        {QStringLiteral("parentWindow"), QVariant::fromValue<QObject*>(window)},
        {QStringLiteral("currentFolder"), request.startFolder},
        {QStringLiteral("nameFilters"), request.nameFilters},
        {QStringLiteral("defaultSuffix"), request.defaultSuffix},
        {QStringLiteral("selectedFile"),
         QUrl::fromLocalFile(QDir(request.startFolder.toLocalFile()).filePath(request.suggestedName))},
    };
    QObject* dialog = component.createWithInitialProperties(initial);
    if (!dialog)
        throw std::runtime_error("the save dialog could not be made: " +
                                 component.errorString().toStdString());
    dialog->setParent(window);
    DialogAnswer answer;
    QObject::connect(dialog, SIGNAL(finished(bool, QUrl)), &answer, SLOT(finished(bool, QUrl)));
    QObject::connect(dialog, &QObject::destroyed, &answer, &DialogAnswer::Done);
    dialog_ = dialog;
    QMetaObject::invokeMethod(dialog, "open");
    emit DialogOpened(dialog);
    co_await qCoro(&answer, &DialogAnswer::Done);
    if (dialog_)
        dialog_->deleteLater();
    dialog_ = nullptr;
    if (!answer.accepted || !answer.file.isLocalFile())
        co_return std::nullopt;
    co_return answer.file.toLocalFile();
}

// ---- SaveFileService ----------------------------------------------------------------------

SaveFileService::SaveFileService() = default;

SaveFileService::SaveFileService(SaveFilePicker* picker) : picker_(picker) {}

SaveFilePicker* SaveFileService::picker()
{
    if (picker_)
        return picker_;
    if (auto* registered = Kit::DependencyService::Get<SaveFilePicker>())
        return registered;
    if (!dialog_)
        dialog_ = std::make_unique<QmlSaveFilePicker>();
    return dialog_.get();
}

SaveFileRequest SaveFileService::RequestFor(const QString& title)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    // Only a file name is suggested: a title never chooses the folder.
    const QString name = QFileInfo(title).fileName();
    return {name, QUrl::fromLocalFile(folder), {QStringLiteral("CSV (*.csv *.CSV)")}, QStringLiteral("csv")};
}

QCoro::Task<> SaveFileService::WriteTextAtomically(QString path, QString text)
{
    auto write = [](QString target, QString content) -> QString {
        QSaveFile file(target);
        if (!file.open(QIODevice::WriteOnly))
            return file.errorString();
        const QByteArray bytes = content.toUtf8();
        if (file.write(bytes) != bytes.size())
            return file.errorString();
        if (!file.commit())
            return file.errorString();
        return {};
    };
    const QString error = co_await QtConcurrent::run(write, path, text);
    if (!error.isEmpty())
        throw std::runtime_error(QStringLiteral("could not write %1: %2").arg(path, error).toStdString());
}

QCoro::Task<> SaveFileService::SaveFileAsync(QString csv, QString title)
{
    const SaveFileRequest request = RequestFor(title);
    const std::optional<QString> chosen = co_await picker()->PickSaveFile(request);
    if (!chosen)
        co_return; // cancelled: nothing written, nothing reported
    QString path = *chosen;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".csv");
    co_await WriteTextAtomically(path, csv);
    Kit::DebugLog(QStringLiteral("SaveFileAsync/saved=%1").arg(path));
}

} // namespace Velmora::Linux

#include "SaveFileService.moc"
