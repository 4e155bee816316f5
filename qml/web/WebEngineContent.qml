import QtQuick
import QtWebEngine

// The web engine's view of a WebView element (loaded by WebViewHost only when a web view is
// shown): it follows the element's Source and reports every navigation back to it.
WebEngineView {
    id: web
    property var element: null
    property color background: "white"
    objectName: "webEngineView"
    url: web.element ? web.element.Source : ""
    backgroundColor: web.background
    onLoadingChanged: (info) => {
        if (!web.element)
            return
        if (info.status === WebEngineView.LoadStartedStatus)
            web.element.ReportNavigating(info.url)
        else if (info.status === WebEngineView.LoadSucceededStatus)
            web.element.ReportNavigated(info.url, true, "")
        else if (info.status === WebEngineView.LoadFailedStatus)
            web.element.ReportNavigated(info.url, false, info.errorString)
        else if (info.status === WebEngineView.LoadStoppedStatus)
            web.element.ReportNavigated(info.url, false, "stopped")
    }
}
