// Serial line reader on endless input: the input, repeated, arrives in chunks
// as the reader thread takes them (cut at a zero byte, decoded as UTF-8 with
// the state carried over) and is split into lines. No line or pending text
// outgrows the bound, and how the text is cut into pieces changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QStringDecoder>
#include <QStringList>

#include "kxdebug.h"
#include "linesplitter.h"

namespace {

struct Outcome {
    QStringList lines;
    int dropped = 0;
};

Outcome splitInPieces(const QString& text, qsizetype step, qsizetype maxLine)
{
    LineSplitter splitter(maxLine);
    Outcome o;
    for (qsizetype at = 0; at < text.size(); at += step) {
        o.lines += splitter.feed(QStringView(text).sliced(at, qMin(step, text.size() - at)));
        if (splitter.pending() > maxLine)
            std::abort();
    }
    o.dropped = splitter.droppedLines();
    for (const QString& line : o.lines) {
        if (line.isEmpty() || line.size() > maxLine || line != line.trimmed() || line.contains(QLatin1Char('\r'))
            || line.contains(QLatin1Char('\n')))
            std::abort();
    }
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_kxlibDebugLevel = 0;
    if (size < 2)
        return 0;
    const qsizetype maxLine = 1 + qsizetype(data[0]) * 8;
    const QByteArray piece(reinterpret_cast<const char*>(data) + 2, qsizetype(size - 2));
    const int repeats = qMax(1, qMin(1 + data[1] % 64, int((qsizetype(1) << 16) / qMax<qsizetype>(piece.size(), 1))));
    const QByteArray stream = piece.repeated(repeats);

    // Chunks of at most 1023 bytes as one pass reads them.
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text;
    for (qsizetype at = 0; at < stream.size(); at += 1023) {
        const QByteArray chunk = stream.mid(at, 1023);
        text += decoder.decode(QByteArray(chunk.constData(), qstrnlen(chunk.constData(), size_t(chunk.size()))));
    }

    const Outcome whole = splitInPieces(text, qMax<qsizetype>(text.size(), 1), maxLine);
    const Outcome small = splitInPieces(text, 1 + qsizetype(size % 61), maxLine);
    if (small.lines != whole.lines || small.dropped != whole.dropped)
        std::abort();
    return 0;
}
