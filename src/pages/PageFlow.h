#pragma once
// Small pieces the settings pages share: leaving a page that may already have gone, and the text
// of a failure for the diagnostic line.
#include "kit/Page.h"

#include <QCoroTask>
#include <QString>
#include <exception>

namespace Velmora::PageFlow {

// Pops `page` when it is still the top of its navigation stack; nothing otherwise (the user went
// back meanwhile, or the shell was reset).
QCoro::Task<> PopIfShown(Kit::Page* page);

// The text of a caught failure (its what(), or "unknown error").
QString DescribeError(std::exception_ptr error);

// Keeps a flag set for the life of a scope (an action that runs; ignores nested taps).
class BusyFlag {
public:
    explicit BusyFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~BusyFlag() { flag_ = false; }
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;

private:
    bool& flag_;
};

} // namespace Velmora::PageFlow
