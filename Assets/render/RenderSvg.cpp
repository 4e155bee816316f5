// Build tool: renders one SVG drawing to a PNG or JPG of a given size.
//   velmora-render-svg <drawing.svg> <output.png|output.jpg> <width> <height>
// Any complaint of the SVG reader (an element or attribute it cannot draw) fails the build, so a
// drawing never ships with parts silently missing.
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <cstdio>

namespace {

bool svgComplained = false;
QtMessageHandler previousHandler = nullptr;

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && context.category &&
        qstrncmp(context.category, "qt.svg", 6) == 0)
        svgComplained = true;
    previousHandler(type, context, message);
}

int fail(const QString& message)
{
    std::fprintf(stderr, "velmora-render-svg: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Text in the drawings needs the font database, which needs a platform; no window is shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtimeDir;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtimeDir.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir.path()));
    previousHandler = qInstallMessageHandler(handleMessage);
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5)
        return fail(QStringLiteral("usage: velmora-render-svg <drawing.svg> <output> <width> <height>"));

    const QString input = args.at(1);
    const QString output = args.at(2);
    bool widthOk = false;
    bool heightOk = false;
    const int width = args.at(3).toInt(&widthOk);
    const int height = args.at(4).toInt(&heightOk);
    if (!widthOk || !heightOk || width <= 0 || height <= 0 || width > 8192 || height > 8192)
        return fail(QStringLiteral("bad size %1 x %2").arg(args.at(3), args.at(4)));

    QSvgRenderer renderer(input);
    if (!renderer.isValid() || svgComplained)
        return fail(QStringLiteral("%1: not a drawing this tool can render").arg(input));
    // The drawing's own proportions must be the picture's: a mismatch would shrink it into bands.
    const QRectF box = renderer.viewBoxF();
    if (qAbs(box.width() * height - box.height() * width) > 0.01 * box.width() * height)
        return fail(QStringLiteral("%1: view box %2 x %3 does not have the proportions of %4 x %5")
                        .arg(input)
                        .arg(box.width())
                        .arg(box.height())
                        .arg(width)
                        .arg(height));

    const bool jpeg = output.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive);
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // JPG has no transparency: those pictures sit on white pages.
    image.fill(jpeg ? Qt::white : Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        renderer.render(&painter, QRectF(0, 0, width, height));
    }
    if (svgComplained)
        return fail(QStringLiteral("%1: the SVG reader complained while drawing").arg(input));

    const QImage written = jpeg ? image.convertToFormat(QImage::Format_RGB32) : image;
    if (!written.save(output, jpeg ? "JPG" : "PNG", jpeg ? 92 : -1))
        return fail(QStringLiteral("cannot write %1").arg(output));
    return 0;
}
