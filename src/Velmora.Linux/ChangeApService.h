#pragma once
#include "services/IChangeApService.h"

#include <QString>
#include <chrono>
#include <optional>
#include <stdexcept>

namespace Velmora::Linux {

// Not used by any operation; kept with the service as its result kinds.
enum class CONNECTION_TYPE { CONNECTION_UNKNOWN = 0, CONNECTION_SUCCESS = 1, CONNECTION_FAILUER = 2 };

// A failed or unanswered NetworkManager call.
class WifiError : public std::runtime_error {
public:
    WifiError(const QString& name, const QString& message, bool timedOut);
    QString Name() const { return name_; }
    bool TimedOut() const { return timedOut_; }

private:
    QString name_;
    bool timedOut_;
};

// The PC's Wi-Fi through NetworkManager on the system bus. Access means NetworkManager answers,
// Wi-Fi is switched on (software and hardware) and its permissions let this user control the
// network; the adapter is the first Wi-Fi device. Every call has a time limit on the kit's time
// scale, so a stuck daemon ends an operation instead of holding a page. Connections use saved
// profiles only: a passphrase passed in is never sent, logged or kept.
class ChangeApService : public CS::IChangeApService {
public:
    ChangeApService() = default;

    QCoro::Task<bool> InitializeWiFi() override;
    QCoro::Task<QString> GetSSID() override;
    QCoro::Task<bool> ChangeWifiRouterAsync(QString ssidName, QString pass) override;
    QCoro::Task<> removeNetworkInfo() override;
    QCoro::Task<std::optional<QStringList>> GetSsidList() override;
    void unbindNetwork() override {}
    bool DisconnectNetwork() override { return true; }

    // Designed durations (on the time scale).
    static constexpr std::chrono::milliseconds QueryTimeout{5000};   // a read
    static constexpr std::chrono::milliseconds ActionTimeout{60000}; // a change; may wait for polkit
    static constexpr std::chrono::milliseconds ScanWait{10000};      // a requested scan to finish
    static constexpr std::chrono::milliseconds ActivationWait{60000};
    static constexpr std::chrono::milliseconds PollInterval{250};

private:
    struct ActiveProfile {
        QString activePath;
        QString settingsPath;
        QString id;
        uint state = 0;
    };
    struct AccessPoint {
        QString path;
        QByteArray ssid;
        uint frequency = 0;
        bool open = false;
    };

    QCoro::Task<bool> requestAccess();
    QCoro::Task<bool> adapterUsable(QString device);
    QCoro::Task<QString> firstWifiDevice();
    QCoro::Task<std::optional<ActiveProfile>> activeProfile();
    QCoro::Task<> scan();
    QCoro::Task<QList<AccessPoint>> accessPoints();
    QCoro::Task<QString> savedProfileFor(QByteArray ssid);
    QCoro::Task<bool> waitActivated(QString activePath);

    // The Wi-Fi device in use (its object path); empty until InitializeWiFi succeeds.
    QString CurrentAdapter;
};

} // namespace Velmora::Linux
