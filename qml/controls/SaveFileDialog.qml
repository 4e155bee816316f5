import QtQuick
import QtQuick.Dialogs
import Velmora.Texts

// The desktop's save dialog for one file (the head's save service shows it): the service sets
// the start folder, the filters, the suggested name and the suffix, and hears the outcome. Its
// buttons speak the application's language.
FileDialog {
    id: dialog
    signal finished(bool accepted, url file)
    fileMode: FileDialog.SaveFile
    acceptLabel: AppResources.STR_SAVE
    rejectLabel: AppResources.STR_CANCEL
    onAccepted: dialog.finished(true, dialog.selectedFile)
    onRejected: dialog.finished(false, "")
}
