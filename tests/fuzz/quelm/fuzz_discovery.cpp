// Any datagram on the discovery reply port: no crash, and only a well-formed reply yields a MAC
// (bytes after the announced frame are allowed).
#include "services/QUELM.h"

#include <QRegularExpression>
#include <cstdlib>

using Velmora::CS::QUELM;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray datagram(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto mac = QUELM::ParseDiscoveryReply(datagram);
    if (!mac)
        return 0;
    static const QRegularExpression hex12(QStringLiteral("^[0-9a-f]{12}$"));
    const bool wellFormed = size >= 11 && data[0] == 0xAA && data[3] == 0x1E &&
                            ((data[1] << 8) | data[2]) + 4 <= static_cast<int>(size);
    if (!wellFormed || !hex12.match(*mac).hasMatch() ||
        *mac != QString::fromLatin1(datagram.mid(5, 6).toHex()))
        std::abort();
    return 0;
}
