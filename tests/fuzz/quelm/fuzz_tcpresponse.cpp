// Any byte string as a sensor's TCP reply: no crash, and what is kept is well-formed.
#include "services/QUELM.h"

#include <cstdlib>

using Velmora::CS::QUELM;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QUELM q;
    const QByteArray reply(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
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
