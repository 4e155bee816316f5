#pragma once
#include <QStringView>

namespace Velmora::CS {

// True when the whole text is one RFC 5322 mailbox: an addr-spec ("local@domain") or a
// name-addr ("Display Name <local@domain>"), with folding white space and comments where the
// grammar allows them and UTF-8 text as RFC 6532 extends it. Obsolete forms are refused
// except a display name with periods. No length or domain rule is added.
bool IsRfc5322Mailbox(QStringView text) noexcept;

} // namespace Velmora::CS
