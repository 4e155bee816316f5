// Any byte string as a sensor's TCP reply: no crash, the read ends where the reply says, and
// what is kept is well-formed.
#include "services/QUELM.h"

#include <cstdlib>

using Velmora::CS::QUELM;

namespace {

// A frame ends after its length field's payload, its CRC and one byte more (the LF); anything
// else at its first LF.
void checkReplyEnd(const QByteArray& reply)
{
    const qsizetype end = QUELM::ReplyEnd(reply);
    qsizetype expected = 0;
    if (!reply.isEmpty() && static_cast<std::uint8_t>(reply[0]) == 0xAA) {
        if (reply.size() >= 3) {
            const qsizetype whole =
                5 + ((static_cast<std::uint8_t>(reply[1]) << 8) | static_cast<std::uint8_t>(reply[2]));
            expected = reply.size() >= whole ? whole : 0;
        }
    } else {
        expected = reply.indexOf('\n') + 1;
    }
    if (end != expected)
        std::abort();
    // Bytes after the end do not move it.
    if (end > 0 && QUELM::ReplyEnd(reply.left(end)) != end)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QUELM q;
    const QByteArray reply(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    checkReplyEnd(reply);
    try {
        q.TCPResponse(reply);
    } catch (const Velmora::CS::ReplyFormatError&) {
        if (q.ssidList || !q.version.isEmpty())
            std::abort(); // a refused reply changes nothing
        return 0;
    }
    if (size < 5)
        std::abort();
    if (q.ssidList) {
        for (const QString& name : *q.ssidList) {
            if (name.isEmpty() || name.contains(u',') || name.contains(u'\r') || name.contains(u'\n'))
                std::abort();
            for (const QChar c : name)
                if (c.unicode() > 0x7F)
                    std::abort();
        }
    }
    for (const QChar c : q.version)
        if (c.unicode() > 0x7F)
            std::abort();
    return 0;
}
