/*
 * Holds the state of a web view as its layout reports it, and prepares the process for the web
 * engine. Each report updates the properties first and emits the navigation signal last, so
 * handlers read current values. The preparation has two steps: an attribute set before the
 * application object exists, then engine switches passed through an environment variable.
 */
#include "WebView.h"
#include "DebugLog.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <unistd.h>

namespace Velmora::Kit {

void WebView::SetSource(const QUrl& source)
{
    // An equal address emits nothing, so setting the same Source again does not start a new
    // navigation through SourceChanged.
    if (source == source_)
        return;
    source_ = source;
    emit SourceChanged();
}

void WebView::setLoading(bool loading)
{
    if (loading == loading_)
        return;
    loading_ = loading;
    emit IsLoadingChanged();
}

void WebView::ReportNavigating(const QUrl& url)
{
    setLoading(true);
    ReportErrors("WebView.Navigating", [this, url] { emit Navigating(url); });
}

void WebView::ReportNavigated(const QUrl& url, bool succeeded, const QString& error)
{
    // A failed navigation updates Url as well.
    if (url != url_) {
        url_ = url;
        emit UrlChanged();
    }
    setLoading(false);
    const auto result = succeeded ? WebNavigationResult::Success : WebNavigationResult::Failure;
    if (!succeeded)
        DebugLog(QStringLiteral("WebView/navigationFailed=%1").arg(error));
    ReportErrors("WebView.Navigated", [this, url, result, error] { emit Navigated(url, result, error); });
}

void WebView::PrepareProcess()
{
    // Qt needs this attribute before the application object is constructed, so a late call only
    // logs.
    if (QCoreApplication::instance()) {
        DebugLog(QStringLiteral("WebView/prepareProcess=too late"));
        return;
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

namespace {

// The renderer of the platform's OpenGL, lower case; empty without OpenGL.
QString openGlRenderer()
{
    if (!QGuiApplication::instance() || QGuiApplication::platformName() == QLatin1String("offscreen"))
        return {};
    QOpenGLContext context;
    if (!context.create())
        return {};
    QOffscreenSurface surface;
    // The surface takes the format the context really got, since makeCurrent needs the two to be
    // compatible.
    surface.setFormat(context.format());
    surface.create();
    if (!context.makeCurrent(&surface))
        return {};
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    const QString renderer = QString::fromLatin1(name ? name : "").toLower();
    context.doneCurrent();
    return renderer;
}

} // namespace

QString WebView::PrepareEngine()
{
    static bool done = false;
    QStringList flags = qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").split(u' ', Qt::SkipEmptyParts);
    // Later calls return the variable as it stands, which includes what the first call added.
    if (done)
        return flags.join(u' ');
    done = true;
    auto add = [&flags](const QString& flag) {
        if (!flags.contains(flag))
            flags << flag;
    };
    if (::geteuid() == 0)
        add(QStringLiteral("--no-sandbox"));
    bool gpu = true;
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        gpu = false;
    } else {
        const QString renderer = openGlRenderer();
        // An empty name means that no OpenGL context could be used, which also turns the GPU off.
        gpu = !renderer.isEmpty() && !renderer.contains(QLatin1String("llvmpipe")) &&
              !renderer.contains(QLatin1String("softpipe")) && !renderer.contains(QLatin1String("swrast"));
    }
    if (!gpu)
        add(QStringLiteral("--disable-gpu"));
    // For root on the offscreen platform, "--mute-audio" becomes "--mute-audio --no-sandbox
    // --disable-gpu".
    const QString joined = flags.join(u' ');
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", joined.toLocal8Bit());
    DebugLog(QStringLiteral("WebView/engineFlags=%1").arg(joined));
    return joined;
}

} // namespace Velmora::Kit
