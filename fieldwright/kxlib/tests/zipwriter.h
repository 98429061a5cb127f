#pragma once
// Writes zip archives whose entries are one piece repeated many times, in
// moments and a few megabytes: the piece is deflated once, flushed so that its
// output stands alone, and that output repeated. For packages far larger
// inside than outside.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QtEndian>

#include <zlib.h>

namespace fwtest {

struct ZipEntry
{
    QByteArray name;
    QByteArray piece;
    quint32 repeat = 1;
};

namespace zipwriter {

inline void put16(QByteArray& out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

inline void put32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// The piece deflated on its own, ending on a byte boundary with no history kept.
inline QByteArray deflatedPiece(const QByteArray& piece)
{
    z_stream z {};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&z, uLong(piece.size()))) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.constData()));
    z.avail_in = uInt(piece.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FULL_FLUSH);
    out.truncate(qsizetype(out.size() - z.avail_out));
    deflateEnd(&z);
    return out;
}

}  // namespace zipwriter

// False when the file cannot be written. Sizes stay below 4 GiB (no zip64).
inline bool writeZip(const QString& path, const QList<ZipEntry>& entries)
{
    using namespace zipwriter;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray directory;
    quint32 offset = 0;
    for (const ZipEntry& e : entries) {
        const QByteArray block = deflatedPiece(e.piece);
        const QByteArray last = QByteArray::fromHex("0300");  // an empty final block
        const quint32 compressed = quint32(block.size()) * e.repeat + quint32(last.size());
        const quint32 size = quint32(e.piece.size()) * e.repeat;
        const uLong pieceCrc = crc32(0, reinterpret_cast<const Bytef*>(e.piece.constData()), uInt(e.piece.size()));
        uLong crc = 0;
        for (quint32 i = 0; i < e.repeat; ++i)
            crc = crc32_combine(crc, pieceCrc, z_off_t(e.piece.size()));
        QByteArray head;
        put32(head, 0x04034b50);
        put16(head, 20);
        put16(head, 0);
        put16(head, 8);  // deflate
        put16(head, 0);
        put16(head, 0);
        put32(head, quint32(crc));
        put32(head, compressed);
        put32(head, size);
        put16(head, quint16(e.name.size()));
        put16(head, 0);
        head += e.name;
        file.write(head);
        for (quint32 i = 0; i < e.repeat; ++i)
            file.write(block);
        file.write(last);

        put32(directory, 0x02014b50);
        put16(directory, 20);
        put16(directory, 20);
        put16(directory, 0);
        put16(directory, 8);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, quint32(crc));
        put32(directory, compressed);
        put32(directory, size);
        put16(directory, quint16(e.name.size()));
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, offset);
        directory += e.name;
        offset += quint32(head.size()) + compressed;
    }
    QByteArray end;
    put32(end, 0x06054b50);
    put16(end, 0);
    put16(end, 0);
    put16(end, quint16(entries.size()));
    put16(end, quint16(entries.size()));
    put32(end, quint32(directory.size()));
    put32(end, offset);
    put16(end, 0);
    file.write(directory);
    file.write(end);
    return file.error() == QFile::NoError;
}

}  // namespace fwtest
