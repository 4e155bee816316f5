#pragma once
#include <QString>
#include <QStringList>
#include <exception>

namespace Velmora {

// How a call to the identity service failed, as far as the account pages tell failures apart:
// a refusal by name, no reply at all, or anything else (an unreadable answer, a local error).
struct IdentityFailure {
    enum Kind { None, Service, NoConnection, Other };
    Kind kind = None;
    QString code; // the service's error-code name; empty for a refusal without one

    // The failure `error` stands for; one diagnostic line ("<operation>/...=") for what is not a
    // refusal by name.
    static IdentityFailure Of(std::exception_ptr error, const QString& operation);

    bool Failed() const { return kind != None; }
    // A refusal whose error-code name is one of `codes` (exact comparison).
    bool IsServiceError(const QStringList& codes) const { return kind == Service && codes.contains(code); }
};

} // namespace Velmora
