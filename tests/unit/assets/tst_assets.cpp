/*
 * Checks the pictures built into the program's resources: how a design path becomes a resource
 * URL, and whether the files behind those URLs have the expected format, size and colours. One
 * table of names and sizes drives both the loading test and the test that the resource folder
 * holds nothing more. The pixel tests go from design path to URL, then to the resource file and a
 * 32-bit ARGB image, so a broken URL mapping makes them fail too. No test changes shared state, so
 * each can run alone.
 */
#include "Assets/Assets.h"

#include <QDir>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QTest>

namespace {

// Every image the pages name, at twice the size the layouts show it.
struct Expected {
    const char* name;
    int width;
    int height;
};
// Adding, renaming or removing a file in :/Assets needs the same change here, because
// nothingElseIsEmbedded compares the names in both directions. Sizes are the file's own pixels.
const Expected expectedImages[] = {
    {"face_great.png", 72, 72},
    {"face_not_good.png", 72, 72},
    {"face_bad.png", 72, 72},
    {"face_unknown.png", 72, 72},
    {"wbgt_tyui.png", 120, 120},
    {"wbgt_keikai.png", 120, 120},
    {"wbgt_genju.png", 120, 120},
    {"wbgt_kiken.png", 120, 120},
    {"icon_mono.png", 60, 60},
    {"addsensor.png", 60, 60},
    {"settingsgear.png", 60, 60},
    {"none.png", 60, 60},
    {"Square44x44Logo.scale-200.png", 256, 256},
    {"bar2.png", 2000, 100},
    {"connectpower.jpg", 1080, 720},
    {"wps_start.png", 960, 240},
    {"MAC.jpg", 720, 320},
};

// The resource file behind a qrc URL.
QString fileOf(const QUrl& url)
{
    // Qt's image classes open resources by a ":/" path, not by a qrc: URL. "qrc:/Assets/bar2.png"
    // has the path "/Assets/bar2.png" and so becomes ":/Assets/bar2.png".
    return QLatin1Char(':') + url.path();
}

QImage load(const QString& designPath)
{
    // One common format lets images be compared with ==, which treats different formats as
    // unequal. A file that cannot be read gives a null image of size 0 by 0; pixel loops over it
    // do nothing, so callers need a check that fails on it.
    return QImage(fileOf(Velmora::Assets::Url(designPath))).convertToFormat(QImage::Format_ARGB32);
}

// The most frequent colour among the opaque pixels.
QRgb dominantOpaqueColour(const QImage& image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Only full alpha counts, so neither the transparent ground nor blended edge pixels
            // can outvote the fill.
            if (qAlpha(pixel) == 255)
                ++counts[pixel];
        }
    }
    QRgb best = 0;
    // With no opaque pixel the result stays 0, which QColor reads as black, a colour none of the
    // faces expects. A tie falls to the hash's order, so the answer is fixed only when one colour
    // leads.
    int bestCount = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > bestCount) {
            best = it.key();
            bestCount = it.value();
        }
    }
    return best;
}

} // namespace

class TestAssets : public QObject {
    Q_OBJECT
private slots:
    void urls_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QUrl>("url");
        QTest::newRow("design path") << "Assets/face_great.png" << QUrl("qrc:/Assets/face_great.png");
        QTest::newRow("no image") << "" << QUrl();
        QTest::newRow("already a resource URL") << "qrc:/Assets/bar2.png" << QUrl("qrc:/Assets/bar2.png");
        QTest::newRow("leading slash") << "/Assets/MAC.jpg" << QUrl("qrc:/Assets/MAC.jpg");
    }
    void urls()
    {
        QFETCH(QString, path);
        QFETCH(QUrl, url);
        QCOMPARE(Velmora::Assets::Url(path), url);
    }

    void everyImageLoadsAtItsSize_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        for (const Expected& e : expectedImages)
            QTest::newRow(e.name) << QString::fromLatin1(e.name) << QSize(e.width, e.height);
    }
    void everyImageLoadsAtItsSize()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QImageReader reader(fileOf(Velmora::Assets::Url(QStringLiteral("Assets/") + name)));
        // The file is what its name says, for viewers that go by the content.
        QCOMPARE(reader.format(),
                 name.endsWith(QLatin1String(".jpg")) ? QByteArray("jpeg") : QByteArray("png"));
        const QImage image = reader.read();
        // Checked before the size, so that a decoding error is reported with the reader's own
        // reason.
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(image.size(), size);
    }

    void nothingElseIsEmbedded()
    {
        QStringList expected;
        for (const Expected& e : expectedImages)
            expected << QString::fromLatin1(e.name);
        // Both lists are sorted the same way, since the table follows no name order.
        expected.sort();
        QStringList present = QDir(QStringLiteral(":/Assets")).entryList(QDir::Files);
        present.sort();
        QCOMPARE(present, expected);
    }

    // The faces carry the colours of the cell's CO2 text.
    void facesWearTheirLevelColour_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("great") << "Assets/face_great.png" << QColor(0x00, 0x80, 0x00);
        QTest::newRow("not good") << "Assets/face_not_good.png" << QColor(0xFF, 0xA5, 0x00);
        QTest::newRow("bad") << "Assets/face_bad.png" << QColor(0xFF, 0x00, 0x00);
        QTest::newRow("unknown") << "Assets/face_unknown.png" << QColor(0x9E, 0x9E, 0x9E);
    }
    void facesWearTheirLevelColour()
    {
        QFETCH(QString, path);
        QFETCH(QColor, colour);
        QCOMPARE(QColor(dominantOpaqueColour(load(path))), colour);
    }

    // The menu is dark: its icons are white shapes on a transparent ground.
    void menuIconsAreWhite_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("sensors") << "Assets/icon_mono.png";
        QTest::newRow("add sensor") << "Assets/addsensor.png";
        QTest::newRow("settings") << "Assets/settingsgear.png";
    }
    void menuIconsAreWhite()
    {
        QFETCH(QString, path);
        const QImage image = load(path);
        int opaque = 0;
        int transparent = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                if (qAlpha(pixel) == 0) {
                    ++transparent;
                    continue;
                }
                // Blended edge pixels may be partly transparent but must still be white; only the
                // invisible colour under alpha 0 is ignored.
                QVERIFY2(qRed(pixel) == 255 && qGreen(pixel) == 255 && qBlue(pixel) == 255,
                         qPrintable(QStringLiteral("pixel %1, %2 is not white").arg(x).arg(y)));
                if (qAlpha(pixel) == 255)
                    ++opaque;
            }
        }
        // A 60 by 60 icon has 3600 pixels, so it needs more than 360 opaque and more than 1200
        // fully transparent ones. A solid square, a blank picture and a null image (0 > 0) all
        // fail.
        QVERIFY(opaque > image.width() * image.height() / 10);
        QVERIFY(transparent > image.width() * image.height() / 3);
    }

    void noneIsEmpty()
    {
        const QImage image = load(QStringLiteral("Assets/none.png"));
        // Without this a picture that failed to load would pass, as the loops would have no pixels
        // to visit.
        QVERIFY(!image.isNull());
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                QCOMPARE(qAlpha(image.pixel(x, y)), 0);
        }
    }

    // The desktop entry's icon is the application icon's picture.
    void desktopIconIsTheApplicationIcon()
    {
        const QImage desktop =
            QImage(QStringLiteral(VELMORA_DESKTOP_ICON)).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(desktop.size(), QSize(256, 256));
        QVERIFY(desktop == load(QStringLiteral("Assets/Square44x44Logo.scale-200.png")));
    }
};

QTEST_MAIN(TestAssets)
#include "tst_assets.moc"
