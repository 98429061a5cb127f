// EZSP request/response round trips per second between a USB EZSP gateway and
// the simulated coprocessor over the pseudo-terminal ASH link, first unpaced,
// then with the coprocessor pacing the line at 115200 baud, against the
// line-rate figure for the same frames (the frames' wire bytes at 10 bits per
// byte), and the ratio of the two; beside them, a bare client on the same
// paced peer that writes each frame to the port and waits for the answer with
// poll(), no gateway in between: what the line and the peer allow.
// Usage: ezsp_roundtrip_bench [round trips]

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <deque>
#include <memory>
#include <utility>

#include "ashwire.h"
#include "gateway_usb_ember.h"
#include "kxdebug.h"
#include "radiocoprocessorpty.h"

namespace {

namespace ash = fwpeer::ash;

// The bare client over the port: a reset, then the round trips, each the
// request DATA frame, the answer's DATA frame and its ACK; the number that
// came back right and the seconds they took, or -1 seconds on a failure.
std::pair<int, double> bareRoundTrips(const QString& port, const QByteArray& request, const QByteArray& reply,
                                      int count)
{
    const int fd = ::open(port.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {0, -1};
    termios raw{};
    ::tcgetattr(fd, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(fd, TCSANOW, &raw);
    const std::unique_ptr<int, void (*)(int*)> closer(new int(fd), [](int* f) {
        ::close(*f);
        delete f;
    });
    const auto put = [&](const QByteArray& bytes) {
        for (qsizetype at = 0; at < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.constData() + at, size_t(bytes.size() - at));
            if (n > 0) {
                at += n;
                continue;
            }
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 2000) <= 0)
                return false;
        }
        return true;
    };
    ash::Splitter splitter;
    std::deque<ash::Frame> frames;
    const auto next = [&](ash::Kind kind, ash::Frame& out) {
        for (;;) {
            while (!frames.empty()) {
                const ash::Frame f = frames.front();
                frames.pop_front();
                if (f.kind == kind) {
                    out = f;
                    return true;
                }
            }
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0)
                return false;
            char buffer[512];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0)
                for (const ash::Frame& f : splitter.feed(QByteArray(buffer, int(n))))
                    frames.push_back(f);
        }
    };
    ash::Frame f;
    if (!put(QByteArray(1, char(0x1A)) + ash::frame(0xC0)) || !next(ash::Kind::RstAck, f))
        return {0, -1};
    QElapsedTimer timer;
    timer.start();
    int ok = 0;
    int frmNum = 0;
    int ackNum = 0;
    for (int i = 0; i < count; ++i) {
        if (!put(ash::frame(quint8((frmNum << 4) | ackNum), ash::randomise(request))) || !next(ash::Kind::Data, f))
            return {ok, -1};
        frmNum = (frmNum + 1) % 8;
        ackNum = (f.frmNum + 1) % 8;
        if (!put(ash::frame(quint8(0x80 | ackNum))))
            return {ok, -1};
        ok += f.data == reply;
    }
    return {ok, double(timer.nsecsElapsed()) / 1e9};
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    g_kxlibDebugLevel = 0;
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;

    fwpeer::RadioCoprocessorPty peer;
    peer.core().setNodeId(0x1234);
    auto gateway = std::make_unique<Gateway_USB_Ember>(peer.slavePath(), 115200, false);
    Gateway_USB_Ember& gw = *gateway;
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
    // The bare client on the same peer, still paced, once the gateway has let the port go.
    gateway.reset();
    const auto [bareOk, bareSeconds] = bareRoundTrips(peer.slavePath(), request, reply, count);
    const double bare = bareSeconds > 0 ? double(bareOk) / bareSeconds : 0;
    std::printf("bare poll() client %d of %d round trips: %10.1f round trips/s\n", bareOk, count, bare);
    std::printf("ratio paced / line rate %8.3f (target >= 0.9)\n", paced / lineRate);
    std::printf("ratio paced / bare      %8.3f\n", bare > 0 ? paced / bare : 0.0);
    std::printf("ratio bare / line rate  %8.3f\n", bare / lineRate);
    std::printf("unpaced / paced         %8.2f\n", unpaced / paced);
    const int ok = unpacedOk + pacedOk + bareOk;
    const int expected = 3 * count;
    return ok == expected ? 0 : 1;
}
