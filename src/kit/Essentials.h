#pragma once
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace Velmora::Kit {

enum class NetworkAccess { Unknown, None, Local, ConstrainedInternet, Internet };

// Where the network state comes from; tests install their own.
class ConnectivitySource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual NetworkAccess Access() const = 0;
signals:
    void Changed();
};

// A source that tests set by hand.
class ManualConnectivitySource : public ConnectivitySource {
    Q_OBJECT
public:
    explicit ManualConnectivitySource(NetworkAccess a = NetworkAccess::Internet) : access_(a) {}
    NetworkAccess Access() const override { return access_; }
    void Set(NetworkAccess a)
    {
        if (a == access_)
            return;
        access_ = a;
        emit Changed();
    }

private:
    NetworkAccess access_;
};

// Where the news of an added or removed interface address comes from; tests install their own
// and raise Changed themselves.
class AddressChangeSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void Changed();
};

// The kernel's address notices (an rtnetlink socket, IPv4 and IPv6 address groups): one Changed
// per address added or removed. Valid() is false when the socket could not be opened; then it
// stays silent.
class NetlinkAddressSource : public AddressChangeSource {
    Q_OBJECT
public:
    NetlinkAddressSource();
    ~NetlinkAddressSource() override;
    bool Valid() const { return fd_ >= 0; }

private:
    void drain();
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};

class Connectivity : public QObject {
    Q_OBJECT
public:
    static Connectivity* Instance();
    static Kit::NetworkAccess NetworkAccess();
    // Replaces the source (the kit's default: QNetworkInformation, else the kernel's routes).
    static void SetSource(std::unique_ptr<ConnectivitySource> source);
    static QString SourceName();
    // Replaces the source of NetworkAddressChanged (the kit's default: the kernel's notices).
    static void SetAddressSource(std::unique_ptr<AddressChangeSource> source);

signals:
    void ConnectivityChanged(Kit::NetworkAccess access);
    // An address of some interface was added or removed.
    void NetworkAddressChanged();

private:
    // Without a source: the default one.
    explicit Connectivity(std::unique_ptr<ConnectivitySource> source);
    void install(std::unique_ptr<ConnectivitySource> source);
    void installAddresses(std::unique_ptr<AddressChangeSource> source);
    std::unique_ptr<ConnectivitySource> source_;
    std::unique_ptr<AddressChangeSource> addresses_;
    Kit::NetworkAccess last_ = Kit::NetworkAccess::Unknown;
};

// Opens links in the desktop's handler; tests replace the handler.
class Launcher {
public:
    static QCoro::Task<bool> OpenAsync(QUrl url);
    static void SetHandler(std::function<bool(const QUrl&)> handler);
};

class AppInfo {
public:
    static QString VersionString(); // the project version of the build
};

struct DisplayInfo {
    double Width = 0;   // pixels
    double Height = 0;  // pixels
    double Density = 1; // device pixels per logical pixel
};

class DeviceDisplay {
public:
    static DisplayInfo MainDisplayInfo();
};

} // namespace Velmora::Kit
