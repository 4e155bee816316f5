/*
 * Builds the data behind the kit's sample page and keeps its QML bindings informed. The
 * constructor sets what stays the same for each page, while Fill makes the rows, cells and chart
 * points and hands them to the list elements. The page owns rows and cells through unique_ptr; the
 * lists get raw pointers from Rows() and Cells(), so those are valid only until the next Fill. The
 * factory at the end runs both steps and gives out a filled page.
 */
#include "SamplePages.h"

#include "kit/PageTypes.h"

#include <cmath>

namespace Velmora::KitSamples {

void SampleRow::SetTitle(const QString& t)
{
    if (t == title_)
        return;
    title_ = t;
    emit TitleChanged();
}

SampleCell::SampleCell(QString name, int co2, bool offline)
    : name_(std::move(name)), co2_(co2), offline_(offline), chart_(QStringLiteral("co2Chart"))
{}

void SampleCell::SetCO2(int v)
{
    if (v == co2_)
        return;
    co2_ = v;
    emit CO2Changed();
}

KitSamplePage::KitSamplePage()
{
    forgotPassword_.SetText(QStringLiteral("Forgot your password?"));
    forgotPassword_.SetFontSize(QStringLiteral("Small"));
    inputEmail_.SetPlaceholder(QStringLiteral("name@example.com"));
    inputEmail_.SetKeyboard(Kit::Keyboard::Email);
    inputPassword_.SetIsPassword(true);
    inputPassword_.SetPlaceholder(QStringLiteral("Password"));
    logo_.SetSource(QStringLiteral("Assets/kit_test.svg"));
    SetHasNavigationBar(false);
}

QUrl KitSamplePage::Layout() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Velmora/KitSampleLayouts/layouts/KitSamplePage.qml"));
}

void KitSamplePage::SetIsBusy(bool v)
{
    if (v == busy_)
        return;
    busy_ = v;
    emit IsBusyChanged();
}

QList<Kit::ChartPoint> KitSamplePage::HourOfReadings(const QDateTime& end, double base)
{
    QList<Kit::ChartPoint> points;
    // Counts down so the points run oldest first, 60 in all. The last one, m = 0, is exactly base
    // at end; with base 800 the first, 59 minutes earlier, is about 1031.
    for (int m = 59; m >= 0; --m)
        points.append({end.addSecs(-60 * m), base + 200 * std::sin(m / 9.0) + 3 * m});
    return points;
}

void KitSamplePage::Fill(int cells, const QDateTime& end)
{
    // New rows first; the old ones are dropped only once the lists show the new ones (a row
    // template bound to a row that is gone would read from nothing).
    std::vector<std::unique_ptr<SampleRow>> rows;
    for (const char* title : {"Sensors", "Add sensor", "Settings"})
        rows.push_back(
            std::make_unique<SampleRow>(QString::fromLatin1(title), QStringLiteral("Assets/kit_test.svg")));
    rows_.swap(rows);
    listView_.SetItemsSource(Rows());

    std::vector<std::unique_ptr<SampleCell>> fresh;
    for (int i = 0; i < cells; ++i) {
        // Three cells get 600, 650 and 700; the second is offline and its chart stays empty.
        auto cell = std::make_unique<SampleCell>(QStringLiteral("Room %1").arg(i + 1), 600 + 50 * i, i == 1);
        if (i != 1)
            cell->Co2Chart()->SetPoints(HourOfReadings(end, 600 + 50 * i));
        fresh.push_back(std::move(cell));
    }
    // The old cells now sit in fresh and die on return, after cellList_ has its new source.
    cells_.swap(fresh);
    cellList_.SetItemsSource(Cells());
    co2Chart_.SetPoints(HourOfReadings(end, 800));
}

QList<SampleRow*> KitSamplePage::Rows() const
{
    QList<SampleRow*> list;
    for (const auto& r : rows_)
        list << r.get();
    return list;
}

QList<SampleCell*> KitSamplePage::Cells() const
{
    QList<SampleCell*> list;
    for (const auto& c : cells_)
        list << c.get();
    return list;
}

} // namespace Velmora::KitSamples

// The fixed UTC time gives the same chart points on each run.
VELMORA_PAGE_TYPE_MADE_BY(KitSamplePage, []() -> Velmora::Kit::Page* {
    auto* page = new Velmora::KitSamples::KitSamplePage();
    page->Fill(3, QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC));
    return page;
})
