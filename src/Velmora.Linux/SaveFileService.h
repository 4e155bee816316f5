#pragma once
#include "services/ISaveFileService.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

class QQuickWindow;
class QQmlEngine;

namespace Velmora::Linux {

// What the save dialog is asked to show.
struct SaveFileRequest {
    QString suggestedName;
    QUrl startFolder;
    QStringList nameFilters;
    QString defaultSuffix;
};

// Where the user picks the file to save: the window's save dialog, or a test's stand-in.
class SaveFilePicker {
public:
    virtual ~SaveFilePicker() = default;
    // The chosen file's local path, or nullopt when the user cancelled.
    virtual QCoro::Task<std::optional<QString>> PickSaveFile(SaveFileRequest request) = 0;
};

// The desktop's save dialog (Qt Quick Dialogs' FileDialog in save mode, the platform's own
// dialog where the desktop offers one) shown over a window. By default the head's window.
class QmlSaveFilePicker : public QObject, public SaveFilePicker {
    Q_OBJECT
public:
    using WindowSource = std::function<QQuickWindow*()>;
    explicit QmlSaveFilePicker(WindowSource window = {});
    QCoro::Task<std::optional<QString>> PickSaveFile(SaveFileRequest request) override;
    // The dialog open at the moment (null when none is), for tests that answer it.
    QObject* OpenDialog() const { return dialog_; }

signals:
    void DialogOpened(QObject* dialog);

private:
    static void suggestName(QQuickWindow* window, const QString& name);
    WindowSource window_;
    QPointer<QObject> dialog_;
};

// The head's ISaveFileService: the save dialog starts in the user's documents folder (the home
// folder when there is none) with the one filter "CSV (*.csv *.CSV)" and the suggested name; a
// name given without a suffix gets ".csv". The text is written as UTF-8, atomically (QSaveFile):
// a failed write leaves an existing file as it was. Registered with Kit::DependencyService by the
// head; a registered SaveFilePicker (tests) takes the dialog's place.
class SaveFileService : public ISaveFileService {
public:
    SaveFileService();
    explicit SaveFileService(SaveFilePicker* picker); // not owned
    QCoro::Task<> SaveFileAsync(QByteArray csv, QString title) override;

    static SaveFileRequest RequestFor(const QString& title);
    // Writes `text` (UTF-8) to `path` through QSaveFile; fails with std::runtime_error naming the
    // file and the reason. Runs off the UI thread.
    static QCoro::Task<> WriteTextAtomically(QString path, QByteArray text);

private:
    SaveFilePicker* picker();
    SaveFilePicker* picker_ = nullptr;
    std::unique_ptr<QmlSaveFilePicker> dialog_;
};

} // namespace Velmora::Linux
