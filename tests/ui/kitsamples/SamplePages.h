// A stand-in page for the kit's own tests: one of every element and control a layout uses (the
// tapped label, text input layouts, a menu list, a horizontal list of cells with a mini chart
// each, a chart, the busy overlay, an image and texts), and its rows.
#pragma once
#include "kit/Elements.h"
#include "kit/Page.h"

#include <QtQml/qqmlregistration.h>
#include <memory>
#include <vector>

namespace Velmora::KitSamples {

// A menu row (the shape of the flyout's rows).
class SampleRow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("rows are made by the page")
    Q_PROPERTY(QString Title READ Title WRITE SetTitle NOTIFY TitleChanged)
    Q_PROPERTY(QString IconSource READ IconSource CONSTANT)
public:
    SampleRow(QString title, QString icon) : title_(std::move(title)), icon_(std::move(icon)) {}
    QString Title() const { return title_; }
    void SetTitle(const QString& t);
    QString IconSource() const { return icon_; }

signals:
    void TitleChanged();

private:
    QString title_;
    QString icon_;
};

// An overview-like cell: a few values and a mini chart of the last hour.
class SampleCell : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("rows are made by the page")
    Q_PROPERTY(QString SensorName READ SensorName CONSTANT)
    Q_PROPERTY(int CO2 READ CO2 NOTIFY CO2Changed)
    Q_PROPERTY(bool IsOffline READ IsOffline CONSTANT)
    Q_PROPERTY(QColor BackColor READ BackColor CONSTANT)
    Q_PROPERTY(Velmora::Kit::Chart* Co2Chart READ Co2Chart CONSTANT)
public:
    SampleCell(QString name, int co2, bool offline);
    QString SensorName() const { return name_; }
    int CO2() const { return co2_; }
    void SetCO2(int v);
    bool IsOffline() const { return offline_; }
    QColor BackColor() const { return offline_ ? QColor(211, 211, 211) : QColor(Qt::white); }
    Kit::Chart* Co2Chart() { return &chart_; }

signals:
    void CO2Changed();

private:
    QString name_;
    int co2_;
    bool offline_;
    Kit::Chart chart_;
};

class KitSamplePage : public Velmora::Kit::ContentPage {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("pages are made by the application")
    Q_PROPERTY(Velmora::Kit::Label* forgotPassword READ forgotPassword CONSTANT)
    Q_PROPERTY(Velmora::Kit::Entry* InputEmail READ InputEmail CONSTANT)
    Q_PROPERTY(Velmora::Kit::Entry* InputPassword READ InputPassword CONSTANT)
    Q_PROPERTY(Velmora::Kit::ListView* listView READ listView CONSTANT)
    Q_PROPERTY(Velmora::Kit::ListView* cellList READ cellList CONSTANT)
    Q_PROPERTY(Velmora::Kit::Chart* co2Chart READ co2Chart CONSTANT)
    Q_PROPERTY(Velmora::Kit::Image* logo READ logo CONSTANT)
    Q_PROPERTY(bool IsBusy READ IsBusy WRITE SetIsBusy NOTIFY IsBusyChanged)
public:
    KitSamplePage();
    QUrl Layout() const override;

    Kit::Label* forgotPassword() { return &forgotPassword_; }
    Kit::Entry* InputEmail() { return &inputEmail_; }
    Kit::Entry* InputPassword() { return &inputPassword_; }
    Kit::ListView* listView() { return &listView_; }
    Kit::ListView* cellList() { return &cellList_; }
    Kit::Chart* co2Chart() { return &co2Chart_; }
    Kit::Image* logo() { return &logo_; }
    bool IsBusy() const { return busy_; }
    void SetIsBusy(bool v);

    // Fills the rows and charts: `cells` cells (the second one offline), each with an hour of
    // readings ending at `end`.
    void Fill(int cells, const QDateTime& end);
    QList<SampleRow*> Rows() const;
    QList<SampleCell*> Cells() const;
    // An hour of CO2 readings, one a minute, ending at `end`, starting from `base`.
    static QList<Kit::ChartPoint> HourOfReadings(const QDateTime& end, double base);

signals:
    void IsBusyChanged();

private:
    Kit::Label forgotPassword_{QStringLiteral("forgotPassword")};
    Kit::Entry inputEmail_{QStringLiteral("InputEmail")};
    Kit::Entry inputPassword_{QStringLiteral("InputPassword")};
    Kit::ListView listView_{QStringLiteral("listView")};
    Kit::ListView cellList_{QStringLiteral("cellList")};
    Kit::Chart co2Chart_{QStringLiteral("co2Chart")};
    Kit::Image logo_{QStringLiteral("logo")};
    bool busy_ = false;
    std::vector<std::unique_ptr<SampleRow>> rows_;
    std::vector<std::unique_ptr<SampleCell>> cells_;
};

} // namespace Velmora::KitSamples
