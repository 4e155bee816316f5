import QtQuick
import QtQuick.Dialogs

// The desktop's save dialog for one file (the head's save service shows it): the service sets
// the start folder, the filters, the suggested name and the suffix, and hears the outcome.
FileDialog {
    id: dialog
    signal finished(bool accepted, url file)
    fileMode: FileDialog.SaveFile
    onAccepted: dialog.finished(true, dialog.selectedFile)
    onRejected: dialog.finished(false, "")
}
