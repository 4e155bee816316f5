/*
 * Lets the user pick a sensor and runs one action on it, fixed when the page is made: initialize
 * it, rename it or update its firmware. A tap goes to Handle_ItemTapped, which refuses overlapping
 * actions and hands over to DeleteSensor, ChangeDeviceName or UpdateFirmware. These ask the user
 * first, then raise the overlay, make the cloud call through PageFlow::Attempt and report the
 * result in an alert before the page is left; failAndLeave is their shared way out on failure. The
 * sensors live in the shared UserDataModel, which deleting and renaming reload after the call.
 */
#include "SensorListPage.h"
#include "App.h"
#include "PageFlow.h"
#include "PageHelpers.h"

#include "kit/PageTypes.h"
#include "kit/Timing.h"
#include "services/AWSHelper.h"
#include "texts/AppResources.h"

#include <optional>

namespace Velmora {

using CS::AWSHelper;
using CS::SELECT_ACTION;
using CS::UserDataModel;
using Resources::AppResources;
using namespace ViewModel::DataClass;

// The action chooses the texts here and, on a tap, the method to run. For an action outside the
// three cases the title given by ShowBarTitle stays and no explanation is set.
SensorListPage::SensorListPage(SELECT_ACTION _action, QObject* parent) : Kit::ContentPage(parent)
{
    ShowBarTitle(this, PageTitle_, AppResources::STR_INITIALIZE_SENSOR(), QMarginsF(-70, 0, 0, 0));
    ExplanationLabel_.SetFontSize(QStringLiteral("Medium"));
    ExplanationLabel_.SetHorizontalOptions(QStringLiteral("Center"));
    sensorList_.SetWidthRequest(800);
    sensorList_.SetHorizontalOptions(QStringLiteral("Center"));
    busyScreen_.SetBackgroundColor(QColor(128, 128, 128));
    busyScreen_.SetOpacity(0.8);

    action = _action;
    SetBindingContext(&vm);
    connect(&vm, &ViewModel::SensorDataPageViewModel::IsBusyChanged, this, [this] { showBusy(vm.IsBusy()); });
    showBusy(vm.IsBusy());
    // The list shows the cells as they are now (the view model builds new ones on every read).
    const auto fillList = [this] {
        // This also runs as a slot, and Qt does not support exceptions thrown out of a slot, so a
        // failure is logged here and the list is emptied.
        try {
            sensorList_.SetItemsSource(vm.SensorDataList());
        } catch (const std::exception& e) {
            App::DebugLog(QStringLiteral("SensorListPage/list=") + QString::fromUtf8(e.what()));
            sensorList_.SetItemsSource(nullptr);
        }
    };
    fillList();
    connect(&vm, &ViewModel::SensorDataPageViewModel::SensorDataListChanged, this, fillList);

    switch (action) {
    case SELECT_ACTION::ACTION_DELETE_SENSOR:
        PageTitle_.SetText(AppResources::STR_INITIALIZE_SENSOR());
        ExplanationLabel_.SetText(AppResources::STR_SELECT_DELETE_SENSOR());
        break;
    case SELECT_ACTION::ACTION_CHANGE_NAME:
        PageTitle_.SetText(AppResources::STR_CHANGE_SENSOR_NAME_TITLE());
        ExplanationLabel_.SetText(AppResources::STR_SELECT_CHANGE_NAME_SENSOR());
        break;
    case SELECT_ACTION::ACTION_FW_UPDATE:
        PageTitle_.SetText(AppResources::STR_FIRMWARE_UPDATE());
        ExplanationLabel_.SetText(AppResources::STR_SELECT_FWUP_SENSOR());
        break;
    default:
        break;
    }

    connect(&sensorList_, &Kit::ListView::ItemTapped, this,
            [this](QObject* item, int) { StartHandler(Handle_ItemTapped(item)); });
}

QUrl SensorListPage::Layout() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Velmora/pages/SensorListPage.qml"));
}

void SensorListPage::showBusy(bool busy)
{
    busyScreen_.SetIsVisible(busy);
    busyIndicator_.SetIsBusy(busy);
}

// Searches cells built by this very read, so their state is the present one, while the tapped cell
// may date from the last fill. Gives null when the sensor is no longer listed.
SensorDataV2* SensorListPage::freshRow(const QString& sensorId)
{
    for (SensorDataV2* cell : vm.SensorDataList())
        if (cell->SensorId() == sensorId)
            return cell;
    return nullptr;
}

// The common end of a failed action. It returns to its caller after the alert and the leaving, so
// the caller can still do work, as DeleteSensor and ChangeDeviceName do with their reload. The
// texts are taken by value because they must last across the waits.
QCoro::Task<> SensorListPage::failAndLeave(QString operation, QString detail, QString message)
{
    vm.setIsBusy(false);
    if (!detail.isEmpty())
        App::DebugLog(operation + QStringLiteral("/failed=") + detail);
    const QString title = AppResources::STR_ERR();
    co_await ShowAlert(this, title, message);
    co_await PageFlow::PopIfShown(this);
}

// Lets no error out: after a failed reload the caller goes on with the sensors as the model has
// them.
QCoro::Task<> SensorListPage::reloadSensors(QString operation)
{
    try {
        co_await UserDataModel::Instance().GetSensors();
    } catch (...) {
        App::DebugLog(operation + QStringLiteral("/reload=") +
                      PageFlow::DescribeError(std::current_exception()));
    }
}

QCoro::Task<> SensorListPage::Handle_ItemTapped(QObject* item)
{
    if (!item)
        co_return;
    // One action at a time: a tap while one runs (its questions included) does nothing.
    if (actionRunning_ || vm.IsBusy())
        co_return;
    // Lives until the coroutine ends, so it also spans the questions and alerts, during which the
    // view model is not busy.
    PageFlow::BusyFlag running(actionRunning_);
    const auto* row = qobject_cast<const SensorDataV2*>(item);
    // The id is copied before the first wait, because the view model builds new cells on every
    // read and the tapped one need not last. An item that is no cell gives an empty id, which like
    // an unknown one leads to a null sensor and no action.
    const QString sensorId = row ? row->SensorId() : QString();
    const CS::SensorSettingsPtr sensor =
        sensorId.isEmpty() ? nullptr : UserDataModel::Instance().Sensors().value(sensorId);
    // Filled in the handler and dealt with after it, since co_await is not allowed inside a catch
    // block.
    std::optional<QString> failure;
    try {
        if (sensor) {
            switch (action) {
            case SELECT_ACTION::ACTION_DELETE_SENSOR:
                co_await DeleteSensor(sensorId);
                break;
            case SELECT_ACTION::ACTION_CHANGE_NAME:
                co_await ChangeDeviceName(sensor);
                break;
            case SELECT_ACTION::ACTION_FW_UPDATE:
                // Without a due update the alert gives the reason instead: the sensor is offline
                // or already has the latest firmware. The cell is read before the wait and not
                // touched after it.
                if (sensor->doesNeedfirmwareUpdate) {
                    co_await UpdateFirmware(sensorId);
                } else if (const SensorDataV2* fresh = freshRow(sensorId)) {
                    const QString title;
                    const QString message = fresh->IsOffline() ? AppResources::STR_OFFLINE_WARNING()
                                                               : AppResources::STR_LATAST_FW();
                    co_await ShowAlert(this, title, message);
                }
                break;
            default:
                break;
            }
        }
    } catch (...) {
        // The actions handle their own failures; this is what is left (an alert that failed).
        failure = PageFlow::DescribeError(std::current_exception());
    }
    if (failure) {
        vm.setIsBusy(false);
        App::DebugLog(QStringLiteral("Handle_ItemTapped/failed=") + *failure);
        const QString title = AppResources::STR_ERR();
        const QString message = failureText(action);
        try {
            co_await ShowAlert(this, title, message);
        } catch (...) {
            // Nothing more to tell the user with: the line above is all there is.
        }
    }
    // Reached on every way past the two guards, also after a declined question or a failure, so no
    // row stays selected.
    sensorList_.Select(-1);
}

QString SensorListPage::failureText(SELECT_ACTION action)
{
    switch (action) {
    case SELECT_ACTION::ACTION_DELETE_SENSOR:
        return AppResources::STR_ERR_FAILED_TO_DELETE_SENSOR();
    case SELECT_ACTION::ACTION_CHANGE_NAME:
        return AppResources::STR_ERR_FAILED_TO_CHANGE_NAME();
    default:
        return AppResources::STR_FIRMWARE_UPDATE_FAIL();
    }
}

QCoro::Task<> SensorListPage::DeleteSensor(QString sensorId)
{
    const QString title = AppResources::STR_CONFIRMATION();
    const QString question = AppResources::STR_SENSOR_INITIALIZE_CONFIRMATION();
    const bool answer = co_await AskYesNo(this, title, question);
    App::DebugLog(QStringLiteral("Answer: ") + (answer ? QStringLiteral("True") : QStringLiteral("False")));
    if (!answer)
        co_return;

    vm.setIsBusy(true);
    auto call = AWSHelper::API::DeleteSensor(sensorId);
    const auto deleted = co_await PageFlow::Attempt(std::move(call));
    if (!deleted.Succeeded()) {
        const QString operation = QStringLiteral("DeleteSensor");
        const QString message = AppResources::STR_ERR_FAILED_TO_DELETE_SENSOR();
        co_await failAndLeave(operation, deleted.failure, message);
        // Reloaded after a failure too, because a failed reply does not prove that the sensor is
        // still there.
        co_await reloadSensors(operation);
        co_return;
    }

    const QString operation = QStringLiteral("DeleteSensor");
    co_await reloadSensors(operation);
    vm.setIsBusy(false);
    const QString doneTitle = AppResources::STR_SENSOR_INITIALIZE_COMPLETE_TITLE();
    const QString done = AppResources::STR_SENSOR_INITIALIZE_COMPLETE();
    co_await ShowAlert(this, doneTitle, done);
    // Judged on the model as the reload left it, so the reload must come first. If one of three
    // sensors was deleted, two remain and just this page is left; if it was the only one, the
    // branch below runs.
    if (UserDataModel::Instance().Sensors().isEmpty()) {
        // The last sensor went: the menu loses its sensor row and the shell shows the set-up page.
        if (App* app = App::Current()) {
            app->ReloadFlyoutPage();
            app->PopRoot();
        }
    } else {
        co_await PageFlow::PopIfShown(this);
    }
}

// The shared pointer keeps these settings alive across the waits, even if a reload replaces the
// model's entries.
QCoro::Task<> SensorListPage::ChangeDeviceName(CS::SensorSettingsPtr sensor)
{
    const QString current = sensor->name.value_or(QString());
    const QString title;
    const QString message = AppResources::STR_INPUT_SENSOR_NAME();
    const QString accept = AppResources::STR_OK();
    const QString cancel = AppResources::STR_CANCEL();
    const int noLimit = -1;
    const Kit::Keyboard keyboard = Kit::Keyboard::Default;
    const std::optional<QString> answer =
        co_await DisplayPromptAsync(title, message, accept, cancel, current, noLimit, keyboard, current);
    // No value means the prompt was cancelled, which ends quietly; a confirmed empty text is
    // answered with an alert instead.
    if (!answer)
        co_return;
    if (answer->isEmpty()) {
        // Only an empty name is refused; blanks are a name like any other.
        const QString errTitle = AppResources::STR_ERR();
        const QString invalid = AppResources::STR_INPUT_CORRECT_SENSOR_NAME();
        co_await ShowAlert(this, errTitle, invalid);
        co_return;
    }

    vm.setIsBusy(true);
    // Keeps the optional itself rather than the text in current, so a sensor that had no name gets
    // none back instead of an empty one.
    const Text previous = sensor->name;
    // The request is built from a copy of the whole settings, so the new name has to be in them
    // before Parse runs.
    sensor->name = *answer;
    const std::optional<SensorSettings> settings = *sensor;
    const std::optional<PatchSensorSettingsRequest> request = PatchSensorSettingsRequest::Parse(settings);
    auto call = AWSHelper::API::PatchSensorSettings(request->sensorId.value_or(QString()), request);
    const auto renamed = co_await PageFlow::Attempt(std::move(call));
    const QString operation = QStringLiteral("ChangeDeviceName");
    if (!renamed.Succeeded()) {
        // The cloud kept the old name: so does the model, also when the reload below fails.
        sensor->name = previous;
        const QString failed = AppResources::STR_ERR_FAILED_TO_CHANGE_NAME();
        co_await failAndLeave(operation, renamed.failure, failed);
        co_await reloadSensors(operation);
        co_return;
    }
    co_await reloadSensors(operation);
    vm.setIsBusy(false);
    const QString doneTitle = AppResources::STR_CHANGE_NAME_COMPLETE_TITLE();
    const QString done = AppResources::STR_CHANGE_NAME_COMPLETE();
    co_await ShowAlert(this, doneTitle, done);
    co_await PageFlow::PopIfShown(this);
}

// A successful request only starts the update, so confirmUpdate then waits for its end. A failure
// needs no reload here, since nothing in the model was changed for the request.
QCoro::Task<> SensorListPage::UpdateFirmware(QString sensorId)
{
    const QString title = AppResources::STR_CONFRIRMATION();
    const QString question = AppResources::STR_DO_YOU_UPDATE_FIRMWARE() + QStringLiteral("\n\n") +
                             AppResources::STR_UPDATE_INFO() + QStringLiteral("\n") +
                             UserDataModel::Instance().latestFirmwareUpdateText;
    const bool answer = co_await AskYesNo(this, title, question);
    if (!answer)
        co_return;

    vm.setIsBusy(true);
    PostUpdateSensorRequest update;
    update.mode = QStringLiteral("mcu");
    update.fwName = QString(QLatin1String(""));
    const std::optional<PostUpdateSensorRequest> request = update;
    auto call = AWSHelper::API::PostUpdateSensor(sensorId, request);
    const auto requested = co_await PageFlow::Attempt(std::move(call));
    if (requested.Succeeded()) {
        co_await confirmUpdate(sensorId);
        co_return;
    }
    const QString operation = QStringLiteral("UpdateFirmware");
    const QString failed = AppResources::STR_FIRMWARE_UPDATE_FAIL();
    co_await failAndLeave(operation, requested.failure, failed);
}

// Asks for the sensor's version up to FirmwarePolls times while the overlay raised by
// UpdateFirmware stays up. A reported version ends in success; a failed poll ends in failure at
// once, without using the remaining tries.
QCoro::Task<> SensorListPage::confirmUpdate(QString sensorId)
{
    const QString operation = QStringLiteral("confirmUpdate");
    const QString failed = AppResources::STR_FIRMWARE_UPDATE_FAIL();
    for (int i = 0; i < FirmwarePolls; ++i) {
        auto call = AWSHelper::API::GetFwVersion(sensorId);
        const auto polled = co_await PageFlow::Attempt(std::move(call));
        if (polled.failed) {
            co_await failAndLeave(operation, polled.failure, failed);
            co_return;
        }
        // Any reported version counts as done: an installing sensor reports none.
        if (polled.reply && polled.reply->version) {
            vm.setIsBusy(false);
            const QString title = AppResources::STR_COMPLETE();
            const QString done = AppResources::STR_COMPLETE_UPDATE_FIRMWARE();
            co_await ShowAlert(this, title, done);
            // The user has already been told of the success, so an error here is only logged. If
            // the first query fails, the second is skipped.
            try {
                co_await UserDataModel::Instance().GetLatestFwVersion();
                co_await UserDataModel::Instance().GetSelectedFwVersion(sensorId);
            } catch (...) {
                App::DebugLog(operation + QStringLiteral("/versions=") +
                              PageFlow::DescribeError(std::current_exception()));
            }
            co_await PageFlow::PopIfShown(this);
            co_return;
        }
        // Pauses only between polls: 5 polls would have 4 pauses, and the failure follows the last
        // poll without another delay.
        if (i + 1 < FirmwarePolls)
            co_await Kit::Timing::Delay(FirmwarePollInterval);
    }
    // No version after every poll: the update is taken as failed.
    const QString timedOut = QStringLiteral("no version after %1 polls").arg(FirmwarePolls);
    co_await failAndLeave(operation, timedOut, failed);
}

// The constructor needs an action, so the page type is given a function that makes the page with
// one.
VELMORA_PAGE_TYPE_MADE_BY(SensorListPage, []() -> Kit::Page* {
    return new SensorListPage(CS::SELECT_ACTION::ACTION_FW_UPDATE);
})

} // namespace Velmora
