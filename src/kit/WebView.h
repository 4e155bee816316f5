#pragma once
#include "Elements.h"

#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace Velmora::Kit {

enum class WebNavigationResult { Success, Cancel, Timeout, Failure };

// A web page inside a page (the design's WebView over Qt WebEngine). Page code sets Source; the
// layout's WebView control shows it and reports each navigation: Navigating when it starts,
// Navigated with its result when it ends.
//
// The web engine costs nothing until the first web view is shown: the kit does not link it, and
// its QML loads with the first WebView control. What it needs of the process is done by
// PrepareProcess before the QGuiApplication exists, and by PrepareEngine before the first view.
class WebView : public Velmora::Kit::View {
    Q_OBJECT
    QML_NAMED_ELEMENT(WebViewElement)
    QML_UNCREATABLE("elements belong to their page")
    Q_PROPERTY(QUrl Source READ Source WRITE SetSource NOTIFY SourceChanged)
    Q_PROPERTY(bool IsLoading READ IsLoading NOTIFY IsLoadingChanged)
    // The address shown at the moment (after redirects and links followed).
    Q_PROPERTY(QUrl Url READ Url NOTIFY UrlChanged)
public:
    using View::View;
    QUrl Source() const { return source_; }
    void SetSource(const QUrl& source);
    bool IsLoading() const { return loading_; }
    QUrl Url() const { return url_; }

    // The layout's reports.
    Q_INVOKABLE void ReportNavigating(const QUrl& url);
    Q_INVOKABLE void ReportNavigated(const QUrl& url, bool succeeded, const QString& error = {});

    // Before the QGuiApplication is created: shared OpenGL contexts (the engine's pages are
    // drawn in a context of their own that shares with the window's).
    static void PrepareProcess();
    // Before the first web view: the engine's switches for this process. The sandbox is off only
    // for a process running as root (where it cannot start), the GPU only where there is none to
    // use (offscreen, or a software rasteriser such as Xvfb's); switches already set in
    // QTWEBENGINE_CHROMIUM_FLAGS are kept. Returns the switches in force.
    Q_INVOKABLE static QString PrepareEngine();

signals:
    void SourceChanged();
    void IsLoadingChanged();
    void UrlChanged();
    void Navigating(const QUrl& url);
    void Navigated(const QUrl& url, Velmora::Kit::WebNavigationResult result, const QString& error);

private:
    void setLoading(bool loading);
    QUrl source_;
    QUrl url_;
    bool loading_ = false;
};

} // namespace Velmora::Kit
