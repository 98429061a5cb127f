// The map file reader of RVModel: frame, dispatch, merge rules and status.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QXmlStreamReader>

#include <cerrno>
#include <cstring>
#include <optional>

#include "bluetoothretrofit.h"
#include "ccspowermeter.h"
#include "fixturecharacterization.h"
#include "gateway_ether.h"
#include "group.h"
#include "kxaiosensor.h"
#include "kxdebug.h"
#include "kxservices.h"
#include "levkeypad.h"
#include "mapbackgroundimage.h"
#include "mbgateway.h"
#include "meter.h"
#include "pmu.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvroom.h"
#include "rvrule.h"
#include "rvzone.h"
#include "sensorgroup.h"
#include "smartcord.h"
#include "temprhsensor.h"
#include "underdesksensor.h"
#include "unknownitem.h"
#include "vibesensor.h"

namespace {

// At least four hex digits, lower case, with leading zeros: 0x12 gives "0012". The width pads and
// never cuts, so 0x12345 comes out in full as "12345".
QString hex4(quint32 v)
{
    return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0'));
}

}  // namespace

// Findings of one read, folded into its status at the end.
struct RVModel::ReadFlags
{
    // Raised by a record that failed to read, and also where data is lost before a record exists:
    // a fixture or a known gateway kind that cannot be made here, an unrecognized sensor type, an
    // invalid network id.
    bool contentError = false;
    bool mergeConflict = false;
    bool encryptionNotSupported = false;
    // Set by a fixture whose state differs from the map's. The comparison of the Encryption
    // elements on a merge returns its status at once and does not pass through here.
    bool encryptionMismatch = false;
    bool unknownContent = false;

    // Takes over the two record statuses that matter to the whole read; any other value changes
    // nothing. The callers therefore set the encryption flags themselves, and passing Success is
    // harmless.
    void fold(int status)
    {
        if (status == RVOpenStatus::ContentError)
            contentError = true;
        else if (status == RVOpenStatus::MergeConflict)
            mergeConflict = true;
    }
};

// The parts of the document read before the records: the root's tag and
// version, and the top-level Encryption settings.
struct RVModel::MapFrame
{
    QString rootTag;
    QString version;
    // One entry for each top-level Encryption element, its "enabled" text as written. They are
    // gathered ahead of the records because a merge must compare them before the first record is
    // added, wherever in the file they stand.
    QStringList encryption;
};

// Where the reader takes the document element's children from.
struct RVModel::ElementSource
{
    virtual ~ElementSource() = default;
    // A null element ends the sequence, and the reader must not ask again after it. What was
    // handed out with one element may be withdrawn by the next call, so a record has to be done
    // with its element by then.
    virtual QDomElement next() = 0;
};

namespace {

// Bounds of what a map file may hold. A real map nests a few levels and
// carries under a hundred attributes on an element; a background image is
// one long text.
constexpr int kMaxDepth = 256;
constexpr int kMaxAttributes = 512;
constexpr qsizetype kMaxAttributeBytes = 16 << 20;
// 67108864 bytes for one run of text. The count starts again at each start or end tag, so it
// limits a single text, not the sum over the file; comments in between do not restart it.
constexpr qsizetype kMaxTextBytes = 64 << 20;
constexpr qsizetype kMaxFileBytes = RVModel::kMaxMapBytes;

// CannotOpen is a failure of the file system and becomes the status of that name in open().
// Refused means the path was reached but is not acceptable as a map, and open() reports it like
// bad XML, with the cause kept in m_lastOpenError.
enum class FileRead { Read, CannotOpen, Refused };

// Reads a map file whole, but only a regular file within the size bound:
// a device, a pipe or a folder is refused before it is opened (opening a
// serial device or a pipe can block or act on the device), and a file is
// never read past the bound, also when it grows while being read.
FileRead readMapFile(const QString& path, QByteArray& bytes, QString& message)
{
    const QByteArray name = QFile::encodeName(path);
    const auto refuse = [&](const QString& why) {
        message = why;
        return FileRead::Refused;
    };
    const auto notRegular = [&] { return refuse(QStringLiteral("not a regular file: %1").arg(path)); };
    const auto tooLarge = [&] {
        return refuse(QStringLiteral("file larger than %1 bytes: %2").arg(kMaxFileBytes).arg(path));
    };
    struct stat st;
    if (::stat(name.constData(), &st) != 0) {
        message = QString::fromLocal8Bit(std::strerror(errno));
        return FileRead::CannotOpen;
    }
    if (!S_ISREG(st.st_mode))
        return notRegular();
    if (st.st_size > kMaxFileBytes)
        return tooLarge();
    // Non-blocking, in case the path was swapped for a pipe since the check.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        message = QString::fromLocal8Bit(std::strerror(errno));
        return FileRead::CannotOpen;
    }
    // Closes the descriptor on every way out from here on, including the refusals and the failed
    // reads below.
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // Asked again of the open descriptor: the first check was of the path, which may name another
    // file by now. The size is taken from this answer too, so it belongs to the file that is read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return notRegular();
    if (st.st_size > kMaxFileBytes)
        return tooLarge();
    // Sized for the whole file at once. For a file of 1000 bytes the first read fills the array,
    // the array then grows to 66536, the next read returns 0, and the final resize cuts it back to
    // 1000. An empty file starts with the growth step.
    bytes.resize(qsizetype(st.st_size));
    qsizetype used = 0;
    for (;;) {
        if (used == bytes.size()) {
            // A file of exactly the bound passes: the array grows by one byte and the next read
            // finds the end. If that extra byte gets filled, used is one past the bound and the
            // file is refused.
            if (used > kMaxFileBytes) {
                bytes.clear();
                return tooLarge();
            }
            // Grown since the check: read on in steps, one byte past the bound at most.
            bytes.resize(qMin(used + (qsizetype(1) << 16), kMaxFileBytes + 1));
        }
        const ssize_t n = ::read(fd, bytes.data() + used, size_t(bytes.size() - used));
        // A signal interrupted the call before it read anything, so the same read is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            message = QString::fromLocal8Bit(std::strerror(errno));
            bytes.clear();
            return FileRead::CannotOpen;
        }
        if (n == 0)
            break;
        used += n;
    }
    bytes.resize(used);
    return FileRead::Read;
}

// One pass over the bytes, before any parser sees them: the parsers' own work
// grows faster than the input with depth and attribute count.
bool withinBounds(const QByteArray& bytes, QString& message)
{
    if (bytes.size() > kMaxFileBytes) {
        message = RVModel::tooLargeError();
        return false;
    }
    const char* p = bytes.constData();
    const qsizetype n = bytes.size();
    // The length is checked before the comparison, so a marker cut off by the end of the input is
    // no match and nothing past the end is read.
    auto startsAt = [&](qsizetype at, const char* what) {
        const qsizetype length = qsizetype(qstrlen(what));
        return at + length <= n && std::memcmp(p + at, what, size_t(length)) == 0;
    };
    // Answers the offset just after the end marker, or n when there is none. An unterminated
    // comment or tag thus ends the scan without an error here; the XML reader reports it later
    // with its position.
    auto skipPast = [&](qsizetype from, const char* end) {
        const qsizetype at = bytes.indexOf(end, from);
        return at < 0 ? n : at + qsizetype(qstrlen(end));
    };
    int depth = 0;
    qsizetype text = 0;
    qsizetype i = 0;
    while (i < n) {
        if (p[i] != '<') {
            const auto* lt = static_cast<const char*>(std::memchr(p + i, '<', size_t(n - i)));
            const qsizetype next = lt ? qsizetype(lt - p) : n;
            // Added to the count rather than assigned, since text broken by comments, processing
            // instructions or CDATA sections is still one run.
            text += next - i;
            if (text > kMaxTextBytes) {
                message = QStringLiteral("text longer than %1 bytes").arg(kMaxTextBytes);
                return false;
            }
            i = next;
            continue;
        }
        // The order of these tests matters: a comment and a CDATA section both begin with "<!" and
        // would otherwise be taken for a document type. In a comment, quotes, '<' and '>' mean
        // nothing, so it is skipped whole.
        if (startsAt(i, "<!--")) {
            i = skipPast(i + 4, "-->");
        } else if (startsAt(i, "<![CDATA[")) {
            // The section is counted with its markers, 12 bytes more than its content.
            const qsizetype end = skipPast(i + 9, "]]>");
            text += end - i;
            if (text > kMaxTextBytes) {
                message = QStringLiteral("text longer than %1 bytes").arg(kMaxTextBytes);
                return false;
            }
            i = end;
        } else if (i + 1 < n && p[i + 1] == '?') {
            i = skipPast(i + 2, "?>");
        } else if (i + 1 < n && p[i + 1] == '!') {
            // A document type: its internal subset may hold '>' in brackets and quotes.
            char quote = 0;
            // With <!DOCTYPE a [<!ELEMENT a ANY>]> the first '>' comes while brackets is 1 and is
            // passed over; the one after ']' ends the scan at brackets 0. A bracket or '>' inside
            // quotes is ignored.
            int brackets = 0;
            for (++i; i < n; ++i) {
                const char c = p[i];
                if (quote) {
                    quote = c == quote ? 0 : quote;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '[') {
                    ++brackets;
                } else if (c == ']') {
                    --brackets;
                } else if (c == '>' && brackets <= 0) {
                    ++i;
                    break;
                }
            }
        } else if (i + 1 < n && p[i + 1] == '/') {
            --depth;
            text = 0;
            i = skipPast(i + 2, ">");
        } else {
            // A start tag ends the run of text before it, as an end tag does.
            text = 0;
            int attributes = 0;
            bool empty = false;
            for (++i; i < n; ++i) {
                const char c = p[i];
                if (c == '"' || c == '\'') {
                    // On to the closing quote (or the end): the value is what lies between.
                    const auto* close = static_cast<const char*>(std::memchr(p + i + 1, c, size_t(n - i - 1)));
                    const qsizetype end = close ? qsizetype(close - p) : n;
                    // The value alone is measured: with the opening quote at 10 and the closing
                    // one at 14, it is 14 - 1 - 10 = 3 bytes long.
                    if (end - 1 - i > kMaxAttributeBytes) {
                        message = QStringLiteral("attribute longer than %1 bytes").arg(kMaxAttributeBytes);
                        return false;
                    }
                    // Leaves i on the closing quote, and the loop steps past it, so '=' and '>'
                    // inside a value are not seen as markup. With no closing quote, i goes to the
                    // last byte and the loop ends.
                    i = end < n ? end : n - 1;
                } else if (c == '=') {
                    // Each '=' outside quotes stands for one attribute, which is enough for a
                    // bound and needs no parsing of names. 512 are accepted, the 513th is refused.
                    if (++attributes > kMaxAttributes) {
                        message = QStringLiteral("more than %1 attributes on one element").arg(kMaxAttributes);
                        return false;
                    }
                } else if (c == '>') {
                    // The slash must stand directly before '>', as in <a/>. Such an element has no
                    // end tag to lower the depth again, so it must not raise it. A slash inside a
                    // quoted value has been stepped over already.
                    empty = p[i - 1] == '/';
                    ++i;
                    break;
                }
            }
            // The document element is level 1; level 256 is still accepted and level 257 refused.
            if (!empty && ++depth > kMaxDepth) {
                message = QStringLiteral("elements nested deeper than %1 levels").arg(kMaxDepth);
                return false;
            }
        }
    }
    return true;
}

// Offset of the first byte that does not start or continue a valid UTF-8
// sequence (overlong forms, surrogates and values above U+10FFFF included),
// or -1.
qsizetype firstInvalidUtf8(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        // Runs of ASCII eight bytes at a time.
        if (quint64 word; i + 8 <= n && (std::memcpy(&word, p + i, 8), (word & 0x8080808080808080ull) == 0)) {
            i += 8;
            continue;
        }
        const uchar c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        // min is the smallest value that needs this many bytes, by which overlong forms are found.
        // Bytes C3 A9 give (3 << 6) | 0x29 = 0xE9, which is at least 0x80 and passes; C0 80 gives
        // 0 and is refused.
        int length = 0;
        uint min = 0;
        uint value = 0;
        if ((c & 0xE0) == 0xC0) {
            length = 2, min = 0x80, value = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, min = 0x800, value = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, min = 0x10000, value = c & 0x07;
        } else {
            // A continuation byte with no lead byte before it, or a byte that no sequence begins
            // with. UTF-16 text with its FF FE mark ends here at offset 0, so readDocument does
            // not stream it.
            return i;
        }
        // A sequence cut off by the end of the input counts as invalid from its lead byte, and the
        // loop below never reads past the array.
        if (i + length > n)
            return i;
        for (int k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return i;
            value = (value << 6) | (p[i + k] & 0x3F);
        }
        if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return i;
        i += length;
    }
    return -1;
}

// Line (from 1) and column of a byte offset, the column counted in
// characters as the XML reader counts them (from 1 at the line's start).
void positionOf(const QByteArray& bytes, qsizetype offset, qint64& line, qint64& column)
{
    line = 1;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < offset; ++i) {
        if (bytes.at(i) == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    column = 1 + QString::fromUtf8(bytes.constData() + lineStart, offset - lineStart).size();
}

// The reader's error with its line and column.
QString readError(const QXmlStreamReader& reader, const QByteArray& bytes)
{
    qint64 line = reader.lineNumber();
    qint64 column = reader.columnNumber();
    // The reader decodes ahead and reports a bad byte where it began to
    // decode; the position is that of the byte itself.
    if (reader.errorString() == QCoreApplication::translate("QXmlStream", "Encountered incorrectly encoded content.")) {
        // Searched only for this one error, recognised by the reader's own translated text. If the
        // bytes are valid UTF-8 after all, the position the reader gave is kept.
        const qsizetype bad = firstInvalidUtf8(bytes);
        if (bad >= 0)
            positionOf(bytes, bad, line, column);
    }
    return QStringLiteral("%1 line: %2 col: %3").arg(reader.errorString()).arg(line).arg(column);
}

// Reads the whole document in one pass: checks it is well-formed, takes its
// frame and keeps the document element's children, each built as an element
// of its own as the DOM parser would build it; they are handed out one by one
// once the document is known good. The bulk records, which the reader reads
// only through the record, keep their attributes beside the element
// (KXItem::DetachedAttributes): no attribute node, map entry or name copy is
// made for each of their many attributes, and their values stay in one text
// that the records read in place, copying only what they keep.
// Streamed, the reader decodes the file a piece at a time instead of into one
// text of its whole size, and the file's bytes go once it is read.
class TopLevelElements : public RVModel::ElementSource
{
public:
    TopLevelElements(const QByteArray& bytes, bool streamed)
        : m_bytes(bytes), m_reader(streamed ? QByteArray() : bytes)
    {
        // The buffer shares its data with m_bytes, so streaming adds no second copy of the file.
        // The reader then takes its input from the device and not from the empty array it was
        // constructed with.
        if (streamed) {
            m_device.setData(m_bytes);
            m_device.open(QIODevice::ReadOnly);
            m_reader.setDevice(&m_device);
        }
        // Names are taken as written, prefix included, and a prefix that was never declared is no
        // error.
        m_reader.setNamespaceProcessing(false);
        // Registers the address of a member, which is why the object is not copied and is built in
        // place in its optional. The destructor clears the registration, so two of these must not
        // be alive at once.
        KXItem::setDetachedAttributes(&m_detached);
    }
    ~TopLevelElements() override { KXItem::setDetachedAttributes(nullptr); }
    TopLevelElements(const TopLevelElements&) = delete;
    TopLevelElements& operator=(const TopLevelElements&) = delete;

    // False, with the reader's error, when the document is not well-formed
    // or its document type declares entities (which a parser would expand
    // without bound): the read stops at the document type, before any use.
    bool read(RVModel::MapFrame& frame, QString& message)
    {
        // Values take at most one character per byte of the file; the
        // room not used is never touched.
        m_values.reserve(m_bytes.size());
        // False until the document element opens. Its children are consumed with their end tags by
        // readElement, so an end tag seen in this loop is that of the document element itself.
        bool inRoot = false;
        while (!m_reader.atEnd()) {
            switch (m_reader.readNext()) {
            case QXmlStreamReader::StartElement:
                if (!inRoot) {
                    frame.rootTag = m_reader.qualifiedName().toString();
                    frame.version = m_reader.attributes().value(QLatin1String("version")).toString();
                    inRoot = true;
                    break;
                }
                // Only the setting is noted here; the element is still kept like the others, and
                // its turn as a record comes later.
                if (m_reader.qualifiedName() == QLatin1String("Encryption"))
                    frame.encryption.append(m_reader.attributes().value(QLatin1String("enabled")).toString());
                readElement();
                break;
            case QXmlStreamReader::EndElement:
                inRoot = false;
                break;
            case QXmlStreamReader::DTD:
                // The second test looks at the raw text of the document type, so a declaration
                // that the reader's list does not show is refused as well.
                if (!m_reader.entityDeclarations().isEmpty() || m_reader.text().contains(QLatin1String("<!ENTITY"))) {
                    message = QStringLiteral("entity declarations are not accepted");
                    return false;
                }
                break;
            default:
                break;
            }
        }
        // Must come before the clean-up: the error text is read from the reader, and for a bad
        // byte also from m_bytes, both of which are emptied below.
        if (m_reader.hasError()) {
            message = readError(m_reader, m_bytes);
            return false;
        }
        // True only when streaming. The reader has to let go of the device, and the buffer has to
        // be closed, before setData takes effect. The file's memory is freed when the caller's
        // array, which shares it, is emptied too; readDocument does that.
        if (m_reader.device()) {
            m_reader.clear();
            m_device.close();
            m_device.setData(QByteArray());
            m_bytes = QByteArray();
        }
        return true;
    }

    QDomElement next() override
    {
        // The previous element and its attributes are withdrawn first, so a plain element, or the
        // end of the sequence, never leaves the last bulk record's attributes on offer.
        m_detached.element = QDomElement();
        m_detached.attributes.clear();
        if (m_next >= m_kept.size())
            return QDomElement();
        Kept& kept = m_kept[m_next++];
        // Moved out of the list, so that the nodes of a record are freed once the caller drops its
        // element, not when the whole read is over.
        const QDomElement e = std::exchange(kept.element, QDomElement());
        if (kept.detached) {
            QList<KXItem::Attribute>& out = m_detached.attributes;
            const qsizetype count = kept.names.size();
            // The spare buffer is tried first, and reserve allocates only if that one is too small
            // as well.
            if (out.capacity() < count)
                out.swap(m_detached.spare);
            out.clear();
            out.reserve(count);
            for (qsizetype i = 0; i < count; ++i) {
                const qsizetype at = kept.firstValue + i;
                // m_valueEnds holds ends only, so a value begins where the one before it ended:
                // with ends 2 and 5 the second value starts at 2 and is 3 characters long. The
                // first of all has no predecessor and starts at 0.
                const qsizetype from = at == 0 ? 0 : m_valueEnds.at(at - 1);
                // Raw data over the names and values, which stay put until the reader goes.
                const QString& name = kept.names.at(i);
                out.append({QString::fromRawData(name.constData(), name.size()),
                            QString::fromRawData(m_values.constData() + from, m_valueEnds.at(at) - from)});
            }
            // Set last, when the attribute list is complete. Plain elements leave this null and
            // carry their attributes themselves.
            m_detached.element = e;
        }
        return e;
    }

private:
    struct Kept
    {
        QDomElement element;
        // Of a bulk record: its attribute names and where its values start.
        QList<QString> names;
        // Index into m_valueEnds of the first attribute; the others follow in the order of names,
        // so one number finds them all.
        qsizetype firstValue = 0;
        bool detached = false;
    };

    // Builds an element that carries its own attributes. Used for the plain top-level elements and
    // for all nested ones, also those inside a bulk record.
    QDomElement startElement()
    {
        QDomElement e = m_doc.createElement(m_reader.qualifiedName().toString());
        for (const QXmlStreamAttribute& a : m_reader.attributes())
            e.setAttribute(a.qualifiedName().toString(), a.value().toString());
        return e;
    }

    // The top element of these kinds is created without attributes, so e.attribute() on it finds
    // nothing. RVModel::readElement asks no attribute of them for that reason; a tag whose branch
    // does, as Gateway's and Sensor's do with "type", must not be added here.
    static bool readThroughTheRecord(QStringView tag)
    {
        return tag == QLatin1String("PMU") || tag == QLatin1String("RVZone") || tag == QLatin1String("Group")
               || tag == QLatin1String("RVRule") || tag == QLatin1String("RVRoom");
    }

    // The top element of a bulk record: its names shared with the same
    // kind's previous element where they repeat.
    QDomElement startDetached(Kept& kept)
    {
        const QStringView tag = m_reader.qualifiedName();
        // m_names points into the hash, where an insertion may move the values. The only insertion
        // is the one below, and it sets the pointer anew at once, so the pointer stays good while
        // elements of one kind follow each other.
        if (!m_names || tag != m_lastTag) {
            m_lastTag = tag.toString();
            m_names = &m_namesByTag[m_lastTag];
        }
        QList<QString>& names = *m_names;
        const QXmlStreamAttributes attributes = m_reader.attributes();
        // The previous element of this kind may have had more attributes; the surplus names are
        // cut so that names and values stay in step. The lists kept earlier are unharmed, as a
        // shared QList makes its own copy when changed.
        if (names.size() > attributes.size())
            names.resize(attributes.size());
        kept.firstValue = m_valueEnds.size();
        for (qsizetype i = 0; i < attributes.size(); ++i) {
            const QStringView name = attributes.at(i).qualifiedName();
            // Names are compared by position. If the last element had uuid, name, x and this one
            // has uuid, name, y, only the third string is made new. An element with the same
            // attributes in the same order makes none.
            if (i >= names.size())
                names.append(name.toString());
            else if (names.at(i) != name)
                names[i] = name.toString();
            m_values.append(attributes.at(i).value());
            m_valueEnds.append(m_values.size());
        }
        // Shares the list instead of copying it, so a thousand records with the same attributes
        // hold one list of names between them.
        kept.names = names;
        kept.detached = true;
        return m_doc.createElement(m_lastTag);
    }

    // The reader stands on a start tag; reads through its end tag.
    void readElement()
    {
        Kept kept;
        // Either call reads the attributes of the current start tag, so it must come before the
        // next readNext(), which replaces them.
        QDomElement top = readThroughTheRecord(m_reader.qualifiedName()) ? startDetached(kept) : startElement();
        // Walks down and up the tree without recursion. For <a><b/></a> the depth goes 1, 2 at b's
        // start, 1 at its end, where "at" returns to a, and 0 at a's end. On malformed input the
        // reader reports its end and the loop stops; read() then fails and nothing is handed out.
        QDomElement at = top;
        int depth = 1;
        while (depth > 0 && !m_reader.atEnd()) {
            switch (m_reader.readNext()) {
            case QXmlStreamReader::StartElement: {
                QDomElement child = startElement();
                at.appendChild(child);
                at = child;
                ++depth;
                break;
            }
            case QXmlStreamReader::EndElement:
                // At depth 0 there is no step up: the top element has been appended to no parent.
                if (--depth > 0)
                    at = at.parentNode().toElement();
                break;
            case QXmlStreamReader::Characters:
                // A CDATA section is kept even when it holds only blanks; ordinary text of blanks
                // alone, such as the indentation between elements, is dropped.
                if (m_reader.isCDATA())
                    at.appendChild(m_doc.createCDATASection(m_reader.text().toString()));
                else if (!m_reader.isWhitespace())
                    at.appendChild(m_doc.createTextNode(m_reader.text().toString()));
                break;
            case QXmlStreamReader::Comment:
                at.appendChild(m_doc.createComment(m_reader.text().toString()));
                break;
            case QXmlStreamReader::ProcessingInstruction:
                at.appendChild(m_doc.createProcessingInstruction(m_reader.processingInstructionTarget().toString(),
                                                                 m_reader.processingInstructionData().toString()));
                break;
            default:
                break;
            }
        }
        kept.element = top;
        m_kept.append(std::move(kept));
    }

    // Members are destroyed in reverse order, so the reader goes before the buffer it may read
    // from. The constructor also relies on m_bytes being set before the others.
    QByteArray m_bytes;
    QBuffer m_device;
    QXmlStreamReader m_reader;
    QDomDocument m_doc;
    KXItem::DetachedAttributes m_detached;
    QList<Kept> m_kept;
    qsizetype m_next = 0;
    // The bulk records' attribute values, one after the other, and where each ends.
    QString m_values;
    QList<qsizetype> m_valueEnds;
    // The attribute names of the last element of each bulk kind.
    QHash<QString, QList<QString>> m_namesByTag;
    QString m_lastTag;
    // Points at the entry of m_lastTag in m_namesByTag; null until the first bulk record.
    QList<QString>* m_names = nullptr;
};

// Checks a whole document within the bounds and reads its top-level elements,
// as for a map file; false with the cause. A document of valid UTF-8 is
// streamed, and its bytes go once read; any other, and any refused, is read
// from its whole text, which gives the reader's own errors and positions.
bool readDocument(QByteArray& bytes, RVModel::MapFrame& frame, std::optional<TopLevelElements>& elements,
                  QString& message)
{
    if (!withinBounds(bytes, message))
        return false;
    // Decides only how the first attempt is made. A map in another encoding, such as UTF-16, is
    // not refused here but read from its whole text, where the reader applies the encoding the
    // document gives.
    bool streamed = firstInvalidUtf8(bytes) < 0;
    for (;;) {
        elements.emplace(bytes, streamed);
        if (elements->read(frame, message))
            break;
        if (!streamed)
            return false;
        // The failed attempt may have filled part of the frame already. Reading adds to the
        // encryption list, so without a new frame its entries would be there twice.
        elements.reset();
        frame = RVModel::MapFrame();
        streamed = false;
    }
    if (streamed)
        bytes = QByteArray();
    return true;
}

// A map a server sent: read as a map file is, and only a map.
bool readMapBytes(QByteArray& bytes, RVModel::MapFrame& frame, std::optional<TopLevelElements>& elements,
                  QString& message)
{
    QString cause;
    if (!readDocument(bytes, frame, elements, cause)) {
        KXDebug(100, Q_FUNC_INFO) << "doc.setContent failed:" << cause;
        message = cause;
        return false;
    }
    // Tested before returning, so that openBytes runs its callback for a real map only and
    // readSiteConfiguration searches no other kind of document.
    if (frame.rootTag != QLatin1String("KXML")) {
        message = QStringLiteral("the document element is \"%1\", not KXML").arg(frame.rootTag);
        return false;
    }
    return true;
}

// Holds the resets of the eleven table models open over the whole read.
class BulkReset
{
public:
    // A table that does not exist is null in the list and is skipped here and in the destructor.
    // The tables are held by pointer and must outlive this object.
    explicit BulkReset(const QList<RVContainerModel*>& tables) : m_tables(tables)
    {
        for (auto* t : m_tables)
            if (t)
                t->beginUpdateRVModel();
    }
    ~BulkReset()
    {
        for (auto* t : m_tables)
            if (t)
                t->endUpdateRVModel();
    }
    BulkReset(const BulkReset&) = delete;
    BulkReset& operator=(const BulkReset&) = delete;

private:
    QList<RVContainerModel*> m_tables;
};

}  // namespace

// The begin and the end calls of BulkReset both walk the tables in this order.
QList<RVContainerModel*> RVModel::tablesInResetOrder() const
{
    return {m_pmuContainerModel,     m_zoneContainerModel,     m_ruleContainerModel,   m_gatewayContainerModel,
            m_networkContainerModel, m_keypadContainerModel,   m_levKeypadContainerModel,
            m_mbGatewayContainerModel, m_meterContainerModel, m_sensorContainerModel, m_groupContainerModel};
}

RVModel::RVOpenStatus RVModel::open(const QString& path, bool merge)
{
    QByteArray bytes;
    QString message;
    // Cleared first, so a text left from an earlier call cannot be taken for the cause of this
    // one. A file that cannot be opened leaves it empty too: that cause goes only to the log and
    // the status says the rest.
    m_lastOpenError.clear();
    switch (readMapFile(path, bytes, message)) {
    case FileRead::CannotOpen:
        KXDebug(100, Q_FUNC_INFO) << "file.open failed" << message;
        return RVOpenStatus::CannotOpen;
    case FileRead::Refused:
        KXDebug(100, Q_FUNC_INFO) << "doc.setContent failed:" << message;
        m_lastOpenError = message;
        return RVOpenStatus::InvalidXml;
    case FileRead::Read: break;
    }
    MapFrame frame;
    // The document is read and checked whole before its records are built.
    std::optional<TopLevelElements> elements;
    if (!readDocument(bytes, frame, elements, message)) {
        KXDebug(100, Q_FUNC_INFO) << "doc.setContent failed:" << message;
        m_lastOpenError = message;
        return RVOpenStatus::InvalidXml;
    }
    KXDebug(700, Q_FUNC_INFO) << "Enter: " << path;
    // The records read attribute text that lies inside elements, so elements has to live until
    // this call returns. The root tag is checked in there, before the open map is purged.
    const RVOpenStatus status = parseMapElements(frame, merge, *elements);
    // Called whatever the status is, since a read that ends with an error may already have
    // replaced the map.
    createRootGroup();
    return status;
}

QString RVModel::tooLargeError()
{
    return QStringLiteral("map larger than %1 bytes").arg(kMaxMapBytes);
}

RVModel::RVOpenStatus RVModel::openBytes(QByteArray bytes, bool merge, const std::function<void()>& beforeRecords)
{
    m_lastOpenError.clear();
    MapFrame frame;
    std::optional<TopLevelElements> elements;
    // Only a map reaches the records; anything else leaves the open map as it is.
    if (!readMapBytes(bytes, frame, elements, m_lastOpenError))
        return RVOpenStatus::InvalidXml;
    // The callback is optional, and calling an empty std::function throws.
    if (beforeRecords)
        beforeRecords();
    return parseMapElements(frame, merge, *elements);
}

// The whole document is checked although one element is wanted. The first SiteConfiguration is
// taken and the search ends there. If there is none, or the document is refused, config keeps what
// the caller put in it.
RVModel::RVOpenStatus RVModel::readSiteConfiguration(QByteArray bytes, SiteConfiguration& config)
{
    m_lastOpenError.clear();
    MapFrame frame;
    std::optional<TopLevelElements> elements;
    if (!readMapBytes(bytes, frame, elements, m_lastOpenError))
        return RVOpenStatus::InvalidXml;
    for (QDomElement e = elements->next(); !e.isNull(); e = elements->next()) {
        if (e.tagName() == QLatin1String("SiteConfiguration")) {
            config.fromDomElement(e);
            break;
        }
    }
    return RVOpenStatus::Success;
}

// Gives a zone without a room the shared default room. The room is looked up by its translated
// name and made once: ten such zones in a file get one room. A zone that names any room is left
// alone, without a check that the room exists.
void RVModel::fixUpRoom(RVZone* zone)
{
    if (!zone->m_roomUuid.isNull())
        return;
    const QString name = tr("Default Room");
    RVRoom* room = getRVRoombyName(name);
    if (!room) {
        room = new RVRoom();
        room->m_name = name;
        room->m_description = tr("Created automatically by Fieldwright because this Zone had no corresponding Room "
                                 "in its original map file.");
        KXDebug(300, Q_FUNC_INFO) << QStringLiteral("Adding RVRoom: %1 %2").arg(room->m_name, room->m_uuid.toString());
        // In the list before the signal, so a receiver that looks the room up by its uuid finds
        // it.
        m_rooms.append(room);
        emit signalRVRoomAdded(room->m_uuid);
    }
    zone->m_roomUuid = room->m_uuid;
}

// Lets a document already parsed elsewhere go through the same reader as a file. It gathers the
// frame from the tree, then presents the root's child elements one by one.
RVModel::RVOpenStatus RVModel::parseMapDocument(QDomDocument& doc, bool merge)
{
    const QDomElement root = doc.documentElement();
    MapFrame frame;
    frame.rootTag = root.tagName();
    frame.version = root.attribute(QStringLiteral("version"));
    for (QDomElement e = root.firstChildElement(QStringLiteral("Encryption")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("Encryption")))
        frame.encryption.append(e.attribute(QStringLiteral("enabled")));
    struct Siblings : ElementSource
    {
        QDomElement root;
        QDomElement at;
        QDomElement next() override
        {
            // A null position means "not begun". After the last sibling it is null again, and
            // another call would start over at the first child; the loop in parseMapElements stops
            // at the first null.
            at = at.isNull() ? root.firstChildElement() : at.nextSiblingElement();
            return at;
        }
    } elements;
    elements.root = root;
    return parseMapElements(frame, merge, elements);
}

RVModel::RVOpenStatus RVModel::parseMapElements(const MapFrame& frame, bool merge, ElementSource& elements)
{
    m_hasUnpositionedFixtures = false;

    // The document is checked before the open map is touched: a document that
    // cannot be a map must not cost the user the map they have open.
    if (frame.rootTag != QLatin1String("KXML")) {
        m_lastOpenError = QStringLiteral("the document element is \"%1\", not KXML").arg(frame.rootTag);
        return RVOpenStatus::InvalidXml;
    }

    // From here on the open map changes. A plain open empties it; a merge keeps it and resets only
    // the notes of an earlier merge, so that no zone carries an incoming id from another file.
    if (!merge) {
        purge();
    } else {
        for (RVZone* zone : std::as_const(m_zones))
            zone->m_incomingZoneId = 0;
        m_mergeSkippedZoneIds.clear();
    }
    KXDebug(200, Q_FUNC_INFO) << "DOM load succeeded.";

    const QString& versionText = frame.version;
    bool ok = false;
    // Read as a decimal integer: an empty text or "1.5" fails and counts as version 1.
    int version = versionText.toInt(&ok, 10);
    if (ok) {
        KXDebug(100, Q_FUNC_INFO) << "Version" << version;
    } else {
        KXDebug(100, Q_FUNC_INFO) << "Missing or bogus version" << versionText << "- assuming 1";
        version = 1;
    }
    m_mapVersion = version;

    // Returns before any record is added. With encryption on in the open map, an incoming
    // enabled="no" gives false against true and the merge is refused. A missing or odd value
    // counts as "no"; a file without the element passes.
    if (merge) {
        for (const QString& enabled : frame.encryption) {
            const bool yes = enabled.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
            if (yes != m_encryptionEnabled)
                return RVOpenStatus::EncryptionMismatch;
        }
    }

    ReadFlags flags;
    bool stopped = false;
    {
        // The block exists for its end: the tables finish their resets there, before the status is
        // worked out, also when an element stopped the read.
        BulkReset resets(tablesInResetOrder());
        // Switches the fixture finders to the index while records are read. Every fixture appended
        // until endBulkRead has to be passed to bulkIndexAdded, or the finders would miss it.
        beginBulkRead();
        for (QDomElement e = elements.next(); !e.isNull() && !stopped; e = elements.next())
            stopped = !readElement(e, version, merge, flags);
        endBulkRead();
    }
    // The file held a value that made going on pointless. What was read before it stays in the
    // map.
    if (stopped)
        return RVOpenStatus::ContentError;

    repairZoneIds();

    // One status is reported, the gravest first. A version 14 file with a bad record gives
    // FutureVersion, not ContentError; unknown elements are mentioned only if nothing else was
    // found. None of these takes records out again.
    if (version > 13 || flags.contentError || flags.encryptionNotSupported) {
        if (version > 13)
            return RVOpenStatus::FutureVersion;
        if (flags.contentError)
            return RVOpenStatus::ContentError;
        return RVOpenStatus::EncryptionNotSupported;
    }
    if (flags.encryptionMismatch)
        return RVOpenStatus::EncryptionMismatch;
    if (flags.mergeConflict)
        return RVOpenStatus::MergeConflict;
    if (flags.unknownContent)
        return RVOpenStatus::UnknownContent;
    return RVOpenStatus::Success;
}

// Moves zones with an id from 0x7001 to 0xFFFE to an unused one, together with the fixtures,
// sensors and keypads that refer to it. It runs after the whole read, since these may stand
// anywhere in the file and must all be there to follow.
void RVModel::repairZoneIds()
{
    // The helpers of the read log under this one signature, so that all lines of a read carry the
    // same origin.
    const char* fn = "RVModel::RVOpenStatus RVModel::parseMapDocument(QDomDocument &, bool)";
    // The ids are collected first and changed in a second pass. If two zones share a bad id it is
    // listed twice, and the second round finds the zone that still has it.
    QList<quint16> bad;
    for (RVZone* zone : std::as_const(m_zones))
        if (zone->m_zoneId >= 0x7001 && zone->m_zoneId <= 0xFFFE)
            bad.append(zone->m_zoneId);
    for (quint16 oldId : std::as_const(bad)) {
        RVZone* zone = getRVZonebyID(oldId);
        if (!zone) {
            KXDebug(1, fn) << "Bug! Was trying to fix zone ids and couldn't find zone for id" << oldId;
            continue;
        }
        bool ok = false;
        const quint16 newId = getUniqueZoneId(ok);
        // Without a free id the zone and its holders all keep the old one, so they still match
        // each other.
        if (!ok) {
            KXDebug(1, fn) << QStringLiteral("Bug! Got a bad zone id back from getUniqueZoneId: %1").arg(hex4(newId));
            continue;
        }
        zone->m_zoneId = newId;
        KXDebug(100, fn) << QStringLiteral("Changed bad zone id from %1 to %2").arg(hex4(oldId), hex4(newId));
        // Every holder of the zone id follows the zone.
        for (PMU* pmu : std::as_const(m_pmus)) {
            if (pmu->m_zoneId != oldId)
                continue;
            pmu->m_zoneId = newId;
            KXDebug(100, fn) << QStringLiteral("Changed pmu %1 bad zone id from %2 to %3")
                                    .arg(pmu->getEESNStr(), hex4(oldId), hex4(newId));
        }
        for (Sensor* sensor : std::as_const(m_sensors))
            if (sensor->m_zoneId == oldId)
                sensor->m_zoneId = newId;
        for (LevKeypad* keypad : std::as_const(m_levKeypads))
            if (keypad->m_zoneId == oldId)
                keypad->m_zoneId = newId;
    }
}

// Keeps an element that no canvas is there to turn into an item. The list owns the new record, and
// its order is the order in which elements were held.
void RVModel::holdElement(const QDomElement& e, int version)
{
    auto* held = new UnknownItem(e.tagName());
    held->fromDomElement(e, this, version, false);
    held->releaseSource();
    m_heldElements.append(held);
}

// Without a canvas to make path point items, the points read so far are
// held as one "Path" element in the writer's form, as the items would write.
void RVModel::holdPathPoints(const QStringList& coordinates, int version)
{
    QDomDocument doc;
    QString points;
    for (qsizetype i = 0; i < m_heldElements.size(); ++i) {
        UnknownItem* held = m_heldElements.at(i);
        if (held->m_tag != QLatin1String("Path"))
            continue;
        QDomElement old = doc.createElement(held->m_tag);
        held->toDomElement(old, version);
        points = old.attribute(QStringLiteral("points"));
        m_heldElements.removeAt(i);
        delete held;
        break;
    }
    // No comma before the first point: with "1,2" held and 3 and 4 new, the result is "1,2,3,4";
    // with nothing held it is "3,4".
    if (!points.isEmpty())
        points += QLatin1Char(',');
    points += coordinates.join(QLatin1Char(','));
    QDomElement path = doc.createElement(QStringLiteral("Path"));
    path.setAttribute(QStringLiteral("points"), points);
    holdElement(path, version);
}

// Makes one record from one element and puts it in its list. False stops the whole read and is
// kept for values without which the rest is not trusted: a sensor type, path coordinate or
// generator setting that is no number. Every other trouble is noted in flags, the element is
// skipped and true is returned.
bool RVModel::readElement(const QDomElement& e, int version, bool merge, ReadFlags& flags)
{
    const char* fn = "RVModel::RVOpenStatus RVModel::parseMapDocument(QDomDocument &, bool)";
    const QString tag = e.tagName();

    // The skip line of a refused element says why, when the record noted it.
    const auto logSkip = [fn](const char* skip, const KXItem& record) {
        if (record.m_readProblem.isEmpty())
            KXDebug(100, fn) << skip;
        else
            KXDebug(100, fn) << skip << record.m_readProblem;
    };
    // Reads a record; on failure logs the skip line, folds the status and destroys it.
    auto readRecord = [&](KXItem* record, bool recordMerge, const char* skip) -> bool {
        // On false the record is gone, so a caller may touch it only after true. The log line
        // comes before the delete because it reads the record's own problem text. Every call
        // passes false for the merge; zones, fixtures and groups, which need the merge rules, call
        // fromDomElement themselves.
        const int status = record->fromDomElement(e, this, version, recordMerge);
        // Done on success and failure alike, before the next element is taken and the attributes
        // on offer are replaced.
        record->releaseSource();
        if (status == RVOpenStatus::Success)
            return true;
        logSkip(skip, *record);
        flags.fold(status);
        delete record;
        return false;
    };

    if (tag == RVRule::getXmlTag()) {
        auto* rule = new RVRule();
        if (readRecord(rule, false, "Skipping rule")) {
            m_rules.append(rule);
            if (KXDebug d(300, fn); d.isCollecting())
                d << QStringLiteral("Adding RVRule: %1 %2").arg(rule->m_name, rule->m_uuid.toString());
        }
    } else if (tag == RVRoom::getXmlTag()) {
        auto* room = new RVRoom();
        if (readRecord(room, false, "Skipping room")) {
            m_rooms.append(room);
            emit signalRVRoomAdded(room->m_uuid);
            if (KXDebug d(300, fn); d.isCollecting())
                d << QStringLiteral("Adding RVRoom: %1 %2").arg(room->m_name, room->m_uuid.toString());
        }
    } else if (tag == RVZone::getXmlTag()) {
        auto* zone = new RVZone();
        const int status = zone->fromDomElement(e, this, version, merge);
        zone->releaseSource();
        // On a merge the zone already in the map wins and the incoming one is dropped. That is
        // expected, so no flag is set. Groups do the opposite below.
        if (status == RVOpenStatus::MergeExists) {
            KXDebug(100, fn) << "Skipping existing zone";
            delete zone;
        } else if (status != RVOpenStatus::Success) {
            logSkip("Skipping zone", *zone);
            flags.fold(status);
            delete zone;
        } else {
            if (KXDebug d(300, fn); d.isCollecting())
                d << QStringLiteral("Adding RVZone: %1 [%2] %3")
                         .arg(zone->m_name, hex4(zone->m_zoneId), zone->m_uuid.toString());
            // Before the zone is listed and announced, so that receivers of its signal see a zone
            // with a room.
            fixUpRoom(zone);
            m_zones.append(zone);
            emit signalRVZoneAdded(zone->m_uuid);
        }
    } else if (tag == PMU::getXmlTag()) {
        PMU* pmu = kxServices().makeFixture();
        if (!pmu) {
            // No fixture transport to make the record with: the fixture is lost, so say so.
            KXDebug(100, fn) << "Skipping pmu" << "(no fixture record can be made here)";
            flags.contentError = true;
            return true;
        }
        const int status = pmu->fromDomElement(e, this, version, merge);
        pmu->releaseSource();
        // A fixture that cannot do encryption is kept and flagged; one whose state differs is
        // flagged and dropped. fold ignores both statuses, so the flags are set here by hand.
        bool keep = status == RVOpenStatus::Success;
        if (status == RVOpenStatus::EncryptionNotSupported) {
            KXDebug(1, fn) << pmu->getEESNStr() << "does not support Encryption, which is enabled for this map.";
            flags.encryptionNotSupported = true;
            keep = true;
        } else if (status == RVOpenStatus::EncryptionMismatch) {
            KXDebug(1, fn) << pmu->getEESNStr() << "has a different encryption state than the map.";
            flags.encryptionMismatch = true;
        }
        if (!keep) {
            // The skip line names what made the element bad.
            KXDebug(100, fn) << "Skipping pmu" << pmu->getEESNStr() << pmu->m_readProblem;
            flags.fold(status);
            delete pmu;
            return true;
        }
        if (!pmu->m_hasMapPosition)
            m_hasUnpositionedFixtures = true;
        // One line a fixture: formatted only when the log takes it.
        if (KXDebug d(900, fn); d.isCollecting())
            d << QStringLiteral("Adding PMU: %1 %2").arg(pmu->m_mapName, pmu->m_uuid.toString());
        // List, index, table, then signal: whoever receives the signal can already find the
        // fixture by uuid and see its row.
        m_pmus.append(pmu);
        bulkIndexAdded(pmu);
        m_pmuContainerModel->recordAdded(pmu);
        // One of nine colours, chosen by the remainder: zone id 20 gives 20 % 9 = 2. The zone must
        // have been read by now; for a fixture that stands before its zone in the file no colour
        // is set here.
        if (RVZone* zone = getRVZonebyID(pmu->m_zoneId))
            pmu->setFillColor(s_colorArray[zone->m_zoneId % 9]);
        else
            KXDebug(100, fn) << "Failed to find color for PMU";
        emit signalPMUAdded(pmu->m_uuid);
    } else if (tag == Gateway::getXmlTag()) {
        // The type decides which class to construct, so it is read ahead of the record. A missing
        // or non-numeric value becomes 0.
        const int type = e.attribute(QStringLiteral("type")).toInt();
        Gateway* gateway = nullptr;
        if (type == Gateway::TypeEther)
            gateway = new Gateway_Ether(QStringLiteral("0.0.0.0"));
        else if (type == Gateway::TypeTCPEmber)
            gateway = kxServices().makeEmberGateway(QStringLiteral("0.0.0.0"), 26);
        if (!gateway) {
            KXDebug(100, fn) << "Skipping gateway with unknown type" << type;
            // A known kind that cannot be made here is lost data, not an unknown kind.
            if (type == Gateway::TypeTCPEmber)
                flags.contentError = true;
            return true;
        }
        if (readRecord(gateway, false, "Skipping gateway")) {
            m_gateways.append(gateway);
            m_gatewayContainerModel->recordAdded(gateway);
            emit signalGatewayAdded(gateway->m_uuid);
            KXDebug(300, fn) << "Adding Gateway type" << gateway->m_type << ":" << gateway->getAddress()
                             << gateway->m_uuid;
        }
    } else if (KXItem* keypad = newReadKeypad(tag)) {
        // addReadKeypad takes the record over only when it was read; otherwise readRecord has
        // deleted it.
        if (readRecord(keypad, false, "Skipping keypad"))
            addReadKeypad(keypad);
    } else if (tag == LevKeypad::getXmlTag()) {
        auto* keypad = new LevKeypad();
        if (readRecord(keypad, false, "Skipping keypad")) {
            m_levKeypads.append(keypad);
            m_levKeypadContainerModel->recordAdded(keypad);
            emit signalLevKeypadAdded(keypad->m_uuid);
            KXDebug(300, fn) << "Adding LevKeypad:" << keypad->m_mapName << keypad->getSNStr();
        }
    } else if (tag == MBGateway::getXmlTag()) {
        auto* gateway = new MBGateway();
        if (readRecord(gateway, false, "Skipping Power Gateway"))
            addReadMBGateway(gateway);
    } else if (tag == Meter::getXmlTag()) {
        auto* meter = new Meter();
        if (readRecord(meter, false, "Skipping meter"))
            addReadMeter(meter);
    } else if (tag == Sensor::getXmlTag()) {
        // A type that is no number ends the read, while a number not in the list below only loses
        // this sensor and raises contentError.
        bool ok = false;
        const int type = e.attribute(QStringLiteral("type")).toInt(&ok, 10);
        if (!ok)
            return false;
        Sensor* sensor = nullptr;
        switch (type) {
        case 1: sensor = new Meter(); break;
        case 2: sensor = new MBGateway(); break;
        case 3: sensor = new TempRhSensor(); break;
        case 5: sensor = new SmartCord(); break;
        case 6: sensor = new VibeSensor(); break;
        case 9: sensor = new UnderdeskSensor(); break;
        case 4: sensor = new KXAIOSensor(); break;
        case 7: sensor = new CCSPowerMeter(); break;
        case 8: sensor = new BluetoothRetrofit(); break;
        default:
            KXDebug(100, fn) << "Unrecognized sensor type" << type;
            flags.contentError = true;
            return true;
        }
        const int status = sensor->fromDomElement(e, this, version, false);
        sensor->releaseSource();
        if (status != RVOpenStatus::Success) {
            if (sensor->m_readProblem.isEmpty())
                KXDebug(100, fn) << "Skipping sensor" << sensor->m_typeName;
            else
                KXDebug(100, fn) << "Skipping sensor" << sensor->m_typeName << sensor->m_readProblem;
            flags.fold(status);
            delete sensor;
            return true;
        }
        KXDebug(300, fn) << "Adding Sensor" << sensor->m_mapName << sensor->m_typeName;
        // Types 1 and 2 are sensors by class but live in the lists of meters and power gateways,
        // as if they had come under their own tags. The casts hold because the same number chose
        // the class in the switch above.
        if (type == 1) {
            addReadMeter(static_cast<Meter*>(sensor));
        } else if (type == 2) {
            addReadMBGateway(static_cast<MBGateway*>(sensor));
        } else {
            m_sensors.append(sensor);
            m_sensorContainerModel->recordAdded(sensor);
            emit signalSensorAdded(sensor->m_uuid);
        }
    } else if (tag == SensorGroup::getXmlTag() || tag == QLatin1String("MeterGroup")) {
        auto* group = new SensorGroup();
        if (readRecord(group, false, "Skipping sensor group")) {
            m_sensorGroups.append(group);
            emit signalSensorGroupAdded(group->m_id);
            KXDebug(300, fn) << "Adding Sensor Group:" << group->m_name;
        }
    } else if (tag == FixtureCharacterization::getXmlTag()) {
        auto* c = new FixtureCharacterization();
        if (readRecord(c, false, "Skipping Fixture Characterization")) {
            KXDebug(300, fn) << "Adding Fixture Characterization:" << c->m_name << c->m_uuid;
            // A refused record still belongs to the reader, which has to delete it.
            if (!addFixtureCharacterization(c))
                delete c;
        }
    } else if (tag == RVNetwork::getXmlTag()) {
        readNetwork(e, version, flags);
    } else if (tag == QLatin1String("MapItemLine") || tag == QLatin1String("MapItemRect") ||
               tag == QLatin1String("MapItemText")) {
        const int kind = tag.endsWith(QLatin1String("Line"))   ? KXServices::Line
                         : tag.endsWith(QLatin1String("Rect")) ? KXServices::Rect
                                                               : KXServices::Text;
        // No item means no canvas is there to make one; the element is then held as it is and no
        // flag is set.
        MapItem* item = kxServices().createItem(kind, getNextId(), nullptr);
        if (!item) {
            holdElement(e, version);
            return true;
        }
        // The record is a part or a view of the item, so a failure below destroys the item and
        // never the record. This is why readRecord, which deletes what it was given, is not used
        // here.
        KXItem* record = kxServices().itemRecord(item);
        const char* skip = kind == KXServices::Line   ? "Skipping line"
                           : kind == KXServices::Rect ? "Skipping rect"
                                                        : "Skipping text";
        if (!record) {
            kxServices().destroyItem(item);
            KXDebug(100, fn) << skip;
            return true;
        }
        const int status = record->fromDomElement(e, this, version, false);
        record->releaseSource();
        if (status != RVOpenStatus::Success) {
            logSkip(skip, *record);
            flags.fold(status);
            kxServices().destroyItem(item);
            return true;
        }
        const QRectF r = kxServices().itemRect(item);
        if (kind == KXServices::Line) {
            m_lines.append(item);
            KXDebug(300, fn) << "Adding MapItemLine" << r.left() << r.top() << r.right() << r.bottom();
            emit signalLineAdded(item);
        } else if (kind == KXServices::Rect) {
            m_rects.append(item);
            const QPointF p = kxServices().itemPos(item);
            KXDebug(300, fn) << "Adding MapItemRect" << p.x() << p.y() << r.width() << r.height();
            emit signalRectAdded(item);
        } else {
            m_texts.append(item);
            KXDebug(300, fn) << "Adding MapItemText";
            emit signalTextAdded(item);
        }
    } else if (tag == MapBackgroundImage::getXmlTag()) {
        auto* image = new MapBackgroundImage(getNextId());
        if (readRecord(image, false, "Skipping MapBackgroundImage")) {
            m_backgroundImages.append(image);
            emit signalBackgroundImageLoaded(image);
            KXDebug(300, fn) << QStringLiteral("Adding MapBackgroundImage %1").arg(image->m_id);
        }
    } else if (tag == Group::getXmlTag()) {
        auto* group = new Group();
        const int status = group->fromDomElement(e, this, version, merge);
        group->releaseSource();
        // On a merge the incoming group takes the place of the one with its id. The old one leaves
        // the list before it is deleted, so no dangling pointer stays behind, and control goes on
        // to the append below.
        if (status == RVOpenStatus::MergeExists) {
            if (Group* old = getGroupByID(group->m_id)) {
                KXDebug(100, fn) << "Deleting existing group to add new version. ID:" << group->m_id;
                m_groups.removeAll(old);
                delete old;
            }
        } else if (status != RVOpenStatus::Success) {
            logSkip("Skipping group", *group);
            flags.fold(status);
            delete group;
            return true;
        }
        KXDebug(300, fn) << QStringLiteral("Adding Group: %1:%2 [parent: %3]")
                                .arg(group->m_name, hex4(group->m_id), hex4(group->m_parentId));
        m_groups.append(group);
        m_groupContainerModel->recordAdded(group);
        emit signalGroupAdded(group->m_id);
    } else if (tag == QLatin1String("Path")) {
        // The points of every "Path" element join the one path, in file
        // order, up to a part that is not a number.
        const QStringList parts = e.attribute(QStringLiteral("points")).split(QLatin1Char(','));
        QStringList unmade;
        // Points before a bad part are kept, though the read then stops: "1,2,x,4" adds the point
        // 1,2 and returns false. An empty or missing attribute splits into one empty part, which
        // is no number either. "1,2,3" is accepted and gives one point.
        bool complete = true;
        // An odd last value has no partner and is dropped.
        for (int i = 0; i < parts.size(); i += 2) {
            bool ok = false;
            const float x = parts.at(i).toFloat(&ok);
            if (!ok) {
                complete = false;
                break;
            }
            if (i + 1 >= parts.size())
                break;
            const float y = parts.at(i + 1).toFloat(&ok);
            if (!ok) {
                complete = false;
                break;
            }
            MapItem* point = kxServices().createItem(KXServices::Point, getNextId(), nullptr);
            if (!point) {
                // Written with six significant digits, then held together after the loop, so the
                // list of held elements is rebuilt once per Path and not once per point.
                unmade << QString::number(double(x), 'g', 6) << QString::number(double(y), 'g', 6);
                continue;
            }
            m_pathPoints.append(point);
            // The size after the append serves as the point's number, so numbering starts at 1 and
            // runs on across several Path elements.
            kxServices().setItemPoint(point, int(m_pathPoints.size()), QPointF(double(x), double(y)));
            emit signalPathPointAdded(point);
        }
        // Runs after a bad part as well, so the points read before it are not lost.
        if (!unmade.isEmpty())
            holdPathPoints(unmade, version);
        return complete;
    } else if (tag == QLatin1String("Creator")) {
        // The model keeps its own creator.
    } else if (tag == QLatin1String("Editor")) {
        MapEditor::fromDomElement(e, this);
    } else if (tag == QLatin1String("SiteConfiguration")) {
        m_siteConfiguration.fromDomElement(e);
        m_siteConfigurationSet = true;
    } else if (tag == QLatin1String("WorldScale")) {
        m_worldScale.fromDomElement(e);
    } else if (tag == QLatin1String("Encryption")) {
        // On a merge the open map's setting stands; parseMapElements has compared it with the
        // file's already.
        if (!merge)
            m_encryptionEnabled =
                e.attribute(QStringLiteral("enabled")).compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
    } else if (tag == QLatin1String("GeneratorMode")) {
        // A merge keeps the open map's settings.
        if (merge)
            return true;
        const QString level = e.attribute(QStringLiteral("level"));
        bool ok = false;
        // Both values are hexadecimal text: level "64" is 100 and time "5A" is 90, the defaults in
        // the class.
        const quint32 l = level.toUInt(&ok, 16);
        if (!ok) {
            KXDebug(100, fn) << "Couldn't convert level from" << level;
            return false;
        }
        m_generatorModeLevel = l;
        const QString time = e.attribute(QStringLiteral("time"));
        const quint32 t = time.toUInt(&ok, 16);
        if (!ok) {
            KXDebug(100, fn) << "Couldn't convert time from" << time;
            return false;
        }
        m_generatorModeTime = t;
    } else {
        // Any other tag is kept as a record of its own rather than dropped. The status of the read
        // mentions it only when nothing graver was found.
        auto* unknown = new UnknownItem(tag);
        unknown->fromDomElement(e, this, version, false);
        unknown->releaseSource();
        m_unknownItems.append(unknown);
        KXDebug(300, fn) << QStringLiteral("Adding UnknownItem %1").arg(tag);
        flags.unknownContent = true;
    }
    return true;
}

// Shared by the element of its own tag and by Sensor type 2. The model owns the gateway from the
// append on; the table is told before the signal goes out.
void RVModel::addReadMBGateway(MBGateway* gateway)
{
    m_mbGateways.append(gateway);
    m_mbGatewayContainerModel->recordAdded(gateway);
    emit signalMBGatewayAdded(gateway->m_uuid);
    KXDebug(300, "RVModel::RVOpenStatus RVModel::parseMapDocument(QDomDocument &, bool)")
        << "Adding Power Gateway:" << gateway->m_mapName << gateway->m_uuid;
}

// The counterpart for meters, reached from the Meter tag and from Sensor type 1, with the same
// order of steps.
void RVModel::addReadMeter(Meter* meter)
{
    m_meters.append(meter);
    m_meterContainerModel->recordAdded(meter);
    emit signalMeterAdded(meter->m_uuid);
    KXDebug(300, "RVModel::RVOpenStatus RVModel::parseMapDocument(QDomDocument &, bool)")
        << "Adding Meter:" << meter->m_mapName << meter->m_uuid;
}

// Three cases: an unknown network is added, one that has a gateway keeps it and is only compared,
// and one without a gateway is filled from the element. The last two arise on a merge and also
// when a file lists the same id twice.
void RVModel::readNetwork(const QDomElement& e, int version, ReadFlags& flags)
{
    const char* fn = "RVModel::RVOpenStatus RVModel::parseMapDocument(QDomDocument &, bool)";
    QString nwid = e.attribute(QStringLiteral("networkid"));
    // Tested before the lookup, so neither the list nor a signal ever gets an id that is not
    // valid.
    if (!RVNetwork::validNwid(nwid)) {
        KXDebug(100, fn) << "Skipping network with invalid ID:" << nwid;
        flags.contentError = true;
        return;
    }
    RVNetwork* network = getRVNetworkByNwid(nwid);
    if (!network) {
        network = new RVNetwork();
        const int status = network->fromDomElement(e, this, version, false);
        network->releaseSource();
        if (status == RVOpenStatus::Success) {
            KXDebug(300, fn) << "Adding Network:" << network->nwid() << network->m_description;
            m_networks.append(network);
            emit signalRVNetworkAdded(nwid);
        } else {
            delete network;
            KXDebug(100, fn) << "Skipping network:" << nwid;
            flags.fold(status);
        }
        return;
    }
    if (!network->m_gatewayUuid.isNull()) {
        // The description is taken from the file even when the gateways turn out to differ.
        network->m_description = e.attribute(QStringLiteral("description"));
        KXDebug(300, fn) << "Network" << nwid << "has existing Gateway";
        const QString elementUuid = e.attribute(QStringLiteral("gateway_uuid"));
        // Compared as text, in the braced form that QUuid writes. An element without a gateway
        // uuid differs as well and is flagged as a conflict; the network's own gateway stays in
        // each case.
        if (elementUuid != network->m_gatewayUuid.toString(QUuid::WithBraces)) {
            KXDebug(1, fn) << "Mismatched gateway Uuids (GW, NW):" << elementUuid << network->m_gatewayUuid;
            flags.mergeConflict = true;
        }
        return;
    }
    // Read into the network that is already listed. A failure therefore must not delete it, unlike
    // the new record above; it only withholds the signal and is folded into the flags.
    const int status = network->fromDomElement(e, this, version, false);
    network->releaseSource();
    if (status == RVOpenStatus::Success) {
        KXDebug(300, fn) << "Updating Network:" << nwid;
        emit signalRVNetworkUpdated(nwid);
    }
    flags.fold(status);
}
