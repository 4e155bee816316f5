// Outside text into the mailbox check, the cipher and the composite formatting: the mailbox
// check never throws, the other two fail only with their own errors.
#include "services/Uty.h"
#include "texts/CompositeFormat.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    // An addr-spec that is valid alone stays valid as the address of a name-addr.
    const bool valid = CS::Uty::IsValidMailAddress(text);
    const bool plainAddrSpec = !text.contains(u'<') && !text.contains(u'(') && !text.contains(u'"');
    if (valid && plainAddrSpec && !CS::Uty::IsValidMailAddress(QStringLiteral("Name <") + text + u'>'))
        std::abort();

    try {
        const QString plain = CS::Uty::Decrypt(text);
        if (CS::Uty::Decrypt(CS::Uty::Encrypt(plain)) != plain)
            std::abort();
    } catch (const CS::CipherError&) {
    }

    try {
        const QString formatted =
            Resources::Format(text, QStringList{QStringLiteral("a"), QStringLiteral("b")});
        if (!text.contains(u'{') && !text.contains(u'}') && formatted != text)
            std::abort();
    } catch (const Resources::FormatError&) {
    }
    return 0;
}
