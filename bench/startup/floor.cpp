// The start-up floor: a process that shows one QML page in a QQuickView and nothing else, timed by
// velmora-bench-startup from its start to its page on screen (StartupFrame.h).
//   velmora-startup-floor         Qt Quick alone (QGuiApplication), the trivial page of the kit's
//                                 run, so that the two differ only by the kit
//   velmora-startup-floor-chart   a Qt Quick Controls page with a Qt Charts line chart (no axes,
//                                 no legend); charts need QApplication, hence Qt Widgets
// With --grab FILE the child also saves what it shows once it is still.
#ifdef VELMORA_FLOOR_CHART
#include <QApplication>
using FloorApplication = QApplication;
#else
#include <QGuiApplication>
using FloorApplication = QGuiApplication;
#endif
#include "StartupFrame.h"

#include <QImage>
#include <QQuickView>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    FloorApplication app(argc, argv);
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setSource(QUrl(QStringLiteral(VELMORA_FLOOR_PAGE)));
    if (view.status() != QQuickView::Ready)
        return 2;
    view.resize(800, 600);
    new Velmora::Bench::StartupFrame(&view);
    view.show();
    const int status = app.exec();
    if (status == 0 && argc == 3 && QByteArray(argv[1]) == "--grab" &&
        !view.grabWindow().save(QString::fromLocal8Bit(argv[2])))
        return 3;
    return status;
}
