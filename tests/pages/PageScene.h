#pragma once
// The settings pages against the local cloud: a signed-in account with seeded sensors, the
// application started again after that sign-in with its flyout shell shown, alerts answered by a
// script, and the pages pushed on the shell's detail stack as the settings menu pushes them.
// The waits of the pages run on the product's time scale unless a test sets a smaller one
// (TimeScale): a small scale also shortens the time limits of requests and of the connectivity
// probe, which a busy machine can then miss.
#include "AppProcess.h"

#include "kit/CultureInfo.h"
#include "kit/Essentials.h"
#include "pages/App.h"
#include "pages/MainPage.h"
#include "services/UserDataModel.h"
#include "services/Uty.h"

#include <QJsonArray>
#include <QPointer>
#include <QtTest>

namespace Velmora::Testing {

class PageScene {
public:
    // Starts the local cloud (once per test program).
    bool Start() { return process.Start(); }
    ~PageScene()
    {
        process.EndProcess();
        CS::UserDataModel::Instance().ResetForTests();
    }

    // A new account with sensors of these names and `days` of readings, which signed in during an
    // earlier run: this start shows the shell with its sensors. False on failure (logged).
    bool NewAccount(const QStringList& names, int days = 2)
    {
        email = QStringLiteral("user%1@example.com").arg(++accounts_);
        QJsonArray sensorNames;
        for (const QString& n : names)
            sensorNames.append(n);
        const Reply seed = f.cloud.control("POST", QStringLiteral("/seed"),
                                           {{QStringLiteral("email"), email},
                                            {QStringLiteral("password"), kPassword},
                                            {QStringLiteral("sensors"), int(names.size())},
                                            {QStringLiteral("days"), days},
                                            {QStringLiteral("names"), sensorNames}});
        if (seed.status != 200) {
            qWarning() << "seed" << seed.status << seed.body;
            return false;
        }
        username = seed.json().value(QStringLiteral("username")).toString();
        sensorIds.clear();
        for (const QJsonValue& v : seed.json().value(QStringLiteral("sensors")).toArray())
            sensorIds.append(v.toString());
        // Nothing of the previous account is left: a start with its sign-in would show the overview,
        // whose token renewal on appearing could end after this sign-in and store its own tokens.
        process.EndProcess();
        process.ForgetEverything();
        if (!process.SignedInBefore(email))
            return false;
        // The sign-in page remembers the address.
        CS::Uty::StoreParam(QString::fromLatin1(CS::SettingsKey::UserMailAddress), email);
        process.NewProcess();
        alerts.ClearHistory();
        f.ClearRequests();
        if (!Shell() || !Detail() || CS::UserDataModel::Instance().Sensors().size() != names.size()) {
            qWarning() << "the start shows" << app->MainPage() << "with"
                       << CS::UserDataModel::Instance().Sensors().size() << "sensors, signed in as"
                       << (CS::AWSHelper::Tokens() ? CS::AWSHelper::Tokens()->EmailAddress()
                                                   : QString("nobody"))
                       << "for" << email;
            return false;
        }
        return true;
    }

    MainPage* Shell() const { return process.Shell(); }
    Kit::NavigationPage* Detail() const
    {
        return Shell() ? qobject_cast<Kit::NavigationPage*>(Shell()->Detail()) : nullptr;
    }
    // Pushes the page on the detail stack; it appears there.
    template <class P>
    QPointer<P> Push(P* page)
    {
        const auto pushed = Await(Detail()->PushAsync(page));
        if (pushed.Failed())
            qWarning() << "push" << pushed.ErrorText();
        return QPointer<P>(page);
    }
    bool IsShown(Kit::Page* page) const { return page && Detail() && Detail()->CurrentPage() == page; }

    // The messages of the alerts shown so far, and the last one.
    QStringList Messages() const { return alerts.Messages(); }
    QString LastMessage() const { return alerts.Messages().value(alerts.Messages().size() - 1); }
    QString LastTitle() const
    {
        const auto& h = alerts.History();
        return h.isEmpty() ? QString() : (h.last().isPrompt ? h.last().prompt.title : h.last().alert.title);
    }

    // The recorded API requests with this method whose path (without the stage) starts with `path`.
    QList<Recorded> Requests(const QByteArray& method, const QString& path)
    {
        QList<Recorded> out;
        for (const Recorded& r : f.Requests())
            if (r.method() == QLatin1String(method) &&
                r.raw.value(QStringLiteral("path")).toString().startsWith(QStringLiteral("/prod") + path))
                out.append(r);
        return out;
    }
    QJsonObject Control(const QByteArray& method, const QString& path, const QJsonObject& body = {})
    {
        const Reply r = f.cloud.control(method, path, body);
        if (r.status != 200)
            qWarning() << "control" << path << r.status << r.body;
        return r.json();
    }
    // The REST API as the signed-in user, outside the application.
    QJsonObject Api(const QByteArray& method, const QString& path, const QByteArray& body = {})
    {
        return f.cloud.api(method, path, CS::AWSHelper::Tokens()->id_token(), body).json();
    }
    bool Fault(QJsonObject fault)
    {
        if (!fault.contains(QStringLiteral("service")))
            fault.insert(QStringLiteral("service"), QStringLiteral("api"));
        return f.Fault(fault);
    }
    void ClearFaults() { f.ClearFaults(); }

    AppProcess process;
    CloudFixture& f = process.cloud;
    Kit::ScriptedAlertPresenter& alerts = process.alerts;
    std::unique_ptr<App>& app = process.app;
    QString email;
    QString username;
    QStringList sensorIds; // in registration order

private:
    int accounts_ = 0;
};

// Sets the time scale for the life of the scope.
class TimeScale {
public:
    explicit TimeScale(double scale) : before_(Kit::Timing::Scale()) { Kit::Timing::SetScale(scale); }
    ~TimeScale() { Kit::Timing::SetScale(before_); }

private:
    double before_;
};

// Sets the user-interface culture for the life of the scope.
class CultureScope {
public:
    explicit CultureScope(const QString& name) : before_(QLocale())
    {
        Kit::CultureInfo::SetCurrentUICulture(QLocale(name));
    }
    ~CultureScope() { Kit::CultureInfo::SetCurrentUICulture(before_); }

private:
    QLocale before_;
};

} // namespace Velmora::Testing
