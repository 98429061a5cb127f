// EZSP request/response round trips per second between a USB EZSP gateway and
// the simulated coprocessor over the pseudo-terminal ASH link, first unpaced,
// then with the coprocessor pacing the line at 115200 baud, against the
// line-rate figure for the same frames (the frames' wire bytes at 10 bits per
// byte), and the ratio of the two.
// Usage: ezsp_roundtrip_bench [round trips]

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <utility>

#include "ashwire.h"
#include "gateway_usb_ember.h"
#include "kxdebug.h"
#include "radiocoprocessorpty.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    g_kxlibDebugLevel = 0;
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;

    fwpeer::RadioCoprocessorPty peer;
    peer.core().setNodeId(0x1234);
    Gateway_USB_Ember gw(peer.slavePath(), 115200, false);
    if (!gw.isRealGateway()) {
        std::fprintf(stderr, "coprocessor did not answer\n");
        return 1;
    }

    // One round trip on the wire: the request DATA frame, its ACK, the reply DATA frame and its ACK.
    const QByteArray request = QByteArray::fromHex("4200012700");
    const QByteArray reply = QByteArray::fromHex("42800127003412");
    const qsizetype bytes = fwpeer::ash::frame(0x00, fwpeer::ash::randomise(request)).size()
                            + fwpeer::ash::frame(0x81).size()
                            + fwpeer::ash::frame(0x01, fwpeer::ash::randomise(reply)).size()
                            + fwpeer::ash::frame(0x81).size();
    const double lineRate = 115200.0 / 10.0 / double(bytes);

    const auto run = [&](const char* what) {
        QElapsedTimer timer;
        timer.start();
        int ok = 0;
        for (int i = 0; i < count; ++i) {
            quint16 id = 0;
            ok += gw.ezspGetNodeId(id) == KXResult::Success && id == 0x1234;
        }
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        std::printf("%-9s %d of %d round trips in %.3f s: %10.1f round trips/s, %.3f ms each\n", what, ok, count,
                    seconds, double(ok) / seconds, seconds * 1e3 / double(ok ? ok : 1));
        return std::pair{ok, double(ok) / seconds};
    };
    const auto [unpacedOk, unpaced] = run("unpaced");
    peer.setLineRate(115200);
    const auto [pacedOk, paced] = run("paced");
    std::printf("line rate %10.1f round trips/s (%lld wire bytes each at 115200 baud)\n", lineRate,
                static_cast<long long>(bytes));
    std::printf("ratio paced / line rate %8.3f (target >= 0.9)\n", paced / lineRate);
    std::printf("unpaced / paced         %8.2f\n", unpaced / paced);
    const int ok = unpacedOk + pacedOk;
    const int expected = 2 * count;
    return ok == expected ? 0 : 1;
}
