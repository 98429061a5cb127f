// ASH decoder: received bytes of any form, split into frames and judged.

#include <cstddef>
#include <cstdint>

#include <QByteArray>

#include "kxdebug.h"
#include "serialthread_ember.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_kxlibDebugLevel = 0;
    static SerialThread_Ember link(QStringLiteral("/nonexistent/tty.fuzz"), nullptr, 115200, false);
    [[maybe_unused]] static int delivered = 0;  // read in a debugger
    static QObject* counter = [] {
        auto* o = new QObject;
        QObject::connect(&link, &SerialThread_Ember::signalRcvdFrame, o, [](const QByteArray& f) {
            delivered += int(f.size() > 0);
        }, Qt::DirectConnection);
        return o;
    }();
    (void)counter;
    link.handleBytes(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    // End any frame left open so the next input starts clean.
    link.handleBytes(QByteArray(1, char(0x1A)));
    return 0;
}
