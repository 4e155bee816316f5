#include "SaveFileService.h"
#include "Head.h"

#include "kit/DebugLog.h"
#include "kit/DependencyService.h"
#include "kit/Files.h"

#include <QCoroSignal>
#include <QDir>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QStandardPaths>
#include <algorithm>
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

void QmlSaveFilePicker::suggestName(QQuickWindow* window, const QString& name)
{
    // Where the desktop offers no dialog of its own, Qt draws one in the window: a popup with a
    // "fileName" property, which takes a name that does not exist yet. (A desktop's own dialog
    // is not reached from here: it opens in the folder and the user types the name.)
    QList<QQuickItem*> pending{window->contentItem()};
    while (!pending.isEmpty()) {
        QQuickItem* item = pending.takeFirst();
        QObject* owner = item->parent();
        if (owner && owner != item->parentItem() && owner->inherits("QQuickPopup")) {
            const QMetaObject* meta = owner->metaObject();
            const int index = meta->indexOfProperty("fileName");
            if (index >= 0 && meta->property(index).isWritable()) {
                owner->setProperty("fileName", name);
                return;
            }
        }
        pending << item->childItems();
    }
}

QCoro::Task<std::optional<QString>> QmlSaveFilePicker::PickSaveFile(SaveFileRequest request)
{
    QQuickWindow* window = window_();
    QQmlEngine* engine = window ? engineOf(window) : nullptr;
    if (!engine)
        throw std::runtime_error("the save dialog has no window to show in");
    QQmlComponent component(engine, DialogLayout);
    QVariantMap initial{
        {QStringLiteral("parentWindow"), QVariant::fromValue<QObject*>(window)},
        {QStringLiteral("currentFolder"), request.startFolder},
        {QStringLiteral("nameFilters"), request.nameFilters},
        {QStringLiteral("defaultSuffix"), request.defaultSuffix},
    };
    // Qt 6.4's dialog takes a selected file only when it exists; a new name goes to the dialog's
    // own popup once it is open.
    const QString suggested = QDir(request.startFolder.toLocalFile()).filePath(request.suggestedName);
    const bool exists = QFileInfo(suggested).isFile();
    if (exists)
        initial.insert(QStringLiteral("selectedFile"), QUrl::fromLocalFile(suggested));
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
    if (!exists)
        suggestName(window, request.suggestedName);
    emit DialogOpened(dialog);
    co_await qCoro(&answer, &DialogAnswer::Done);
    if (dialog_)
        dialog_->deleteLater();
    dialog_ = nullptr;
    if (!answer.accepted)
        co_return std::nullopt;
    if (answer.file.isLocalFile())
        co_return answer.file.toLocalFile();
    // Qt's own dialog gives a name typed into it as a bare path.
    if (answer.file.scheme().isEmpty() && QDir::isAbsolutePath(answer.file.path()))
        co_return QDir::cleanPath(answer.file.path());
    co_return std::nullopt;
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

QCoro::Task<> SaveFileService::WriteTextAtomically(QString path, QByteArray text)
{
    const QString error = co_await Kit::WriteFileAtomicallyAsync(path, std::move(text));
    if (!error.isEmpty())
        throw std::runtime_error(QStringLiteral("could not write %1: %2").arg(path, error).toStdString());
}

QCoro::Task<> SaveFileService::SaveFileAsync(QByteArray csv, QString title)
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
