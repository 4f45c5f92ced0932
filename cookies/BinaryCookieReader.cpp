#include "cookies/BinaryCookieReader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

#include <unistd.h>

#include "cookies/CookieFiles.h"
#include "cookies/CookieText.h"

const char *CookieMemoryBytes::bytesAt(quint64 offset, size_t length)
{
    if (offset > size() || length > size() - offset)
        return nullptr;
    return m_bytes.data() + offset;
}

CookieFileBytes::CookieFileBytes(const QString &path)
{
    m_fd = openRegularCookieFile(path, &m_size);
    if (m_fd >= 0)
        m_identity = platform::itemIdentityOf(m_fd);
}

CookieFileBytes::~CookieFileBytes()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

const char *CookieFileBytes::bytesAt(quint64 offset, size_t length)
{
    if (m_fd < 0 || offset > m_size || length > m_size - offset)
        return nullptr;
    if (offset >= m_windowStart && offset - m_windowStart + length <= m_windowLength)
        return m_window.data() + (offset - m_windowStart);

    // Records are read front to back: the window moves forward in steps of at least 64 KiB.
    constexpr size_t Step = size_t(64) << 10;
    const size_t wanted = size_t(std::min<quint64>(std::max(length, Step), m_size - offset));
    if (m_window.size() < wanted)
        m_window.resize(wanted);
    size_t got = 0;
    while (got < wanted) {
        const ssize_t n = ::pread(m_fd, m_window.data() + got, wanted - got, off_t(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
    }
    m_windowStart = offset;
    m_windowLength = got;
    if (got < length) // the file shrank under the reader
        return nullptr;
    return m_window.data();
}

namespace {

quint32 littleEndian32(const char *p)
{
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    return quint32(b[0]) | (quint32(b[1]) << 8) | (quint32(b[2]) << 16) | (quint32(b[3]) << 24);
}

quint32 bigEndian32(const char *p)
{
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

// How the reading of one text of a record ended.
enum class TextEnd {
    Read,
    Unreadable, // an I/O error: the walk ends
    OverBudget, // the text does not fit in what is left of the read's text budget
};

// Drops a UTF-8 sequence that a cut left unfinished at the end of bytes[0, length).
size_t withoutCutSequence(const char *bytes, size_t length)
{
    size_t start = length;
    for (size_t back = 1; back <= 4 && back <= length; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[length - back]);
        if ((byte & 0xC0) != 0x80) {
            start = length - back;
            const size_t need = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
            return back < need ? start : length;
        }
    }
    return length;
}

// Sets a text of the record from the field [offset, offset + length): its bytes up to the first
// zero byte, at most BinaryCookieTextLimit of them (*cut is set when the field goes on beyond
// them with no zero byte). Read in pieces, so that only the text itself is ever held, however
// long the field; a text longer than `budget` is not kept, and no more than one byte beyond the
// budget is read. *taken is the text's length in bytes.
TextEnd readText(CookieBytes &bytes, quint64 offset, size_t length, size_t budget,
    WKCookFields &fields, WKCookFields::Text text, size_t *taken, bool *cut)
{
    const size_t limit = std::min(length, BinaryCookieTextLimit);
    const size_t wanted = budget < limit ? budget + 1 : limit;
    const auto keep = [&](const char *p, size_t used, bool ended) {
        if (used > budget)
            return TextEnd::OverBudget;
        if (!ended && used == limit && length > limit) {
            *cut = true;
            used = withoutCutSequence(p, used);
        }
        *taken = used;
        fields.setText(text, validUtf8OrEmpty(p, used));
        return TextEnd::Read;
    };
    constexpr size_t Piece = size_t(64) << 10;
    QByteArray gathered;
    size_t done = 0;
    while (done < wanted) {
        const size_t piece = std::min(Piece, wanted - done);
        const char *p = bytes.bytesAt(offset + done, piece);
        if (!p)
            return TextEnd::Unreadable;
        const void *zero = std::memchr(p, 0, piece);
        const size_t used = zero ? size_t(static_cast<const char *>(zero) - p) : piece;
        if (done == 0 && (zero || piece == wanted))
            return keep(p, used, zero != nullptr); // the usual case: one piece
        gathered.append(p, qsizetype(used));
        if (zero)
            return keep(gathered.constData(), size_t(gathered.size()), true);
        done += piece;
    }
    return keep(gathered.constData(), size_t(gathered.size()), false);
}

} // namespace

namespace {

// The page-size table, read a piece at a time as the walk comes to each page: what is held never
// depends on the page count the file claims.
class PageSizeTable
{
public:
    PageSizeTable(CookieBytes &bytes, quint64 count)
        : m_bytes(bytes)
        , m_count(count)
    { }

    // The size of page `page` (below the count); nullopt when its entry cannot be read.
    std::optional<quint32> size(quint64 page)
    {
        if (page < m_first || page >= m_first + m_held) {
            const size_t entries = size_t(std::min<quint64>(Entries, m_count - page));
            const char *p = m_bytes.bytesAt(8 + 4 * page, 4 * entries);
            if (!p)
                return std::nullopt;
            std::memcpy(m_piece, p, 4 * entries);
            m_first = page;
            m_held = entries;
        }
        return bigEndian32(m_piece + 4 * (page - m_first));
    }

private:
    static constexpr size_t Entries = 1024;
    CookieBytes &m_bytes;
    quint64 m_count;
    char m_piece[4 * Entries];
    quint64 m_first = 0;
    size_t m_held = 0;
};

// The texts of a record, by the offset each starts at (from the record's start).
struct RecordTexts
{
    quint64 size; // the record's size
    std::array<quint64, 4> offsets; // host, name, path, value
    quint64 comment; // 0 when there is none

    // Every text starts after the 56 fixed bytes and inside the record.
    bool valid() const
    {
        return std::all_of(offsets.begin(), offsets.end(),
            [this](quint64 offset) { return offset >= 56 && offset < size; });
    }

    // Where the text at `offset` must end at the latest: at the next text's start, or at the
    // record's end. Its zero byte ends it before that.
    quint64 end(quint64 offset) const
    {
        quint64 end = size;
        for (const quint64 other : offsets) {
            if (other > offset)
                end = std::min(end, other);
        }
        if (comment > offset && comment >= 56)
            end = std::min(end, comment);
        return end;
    }
};

} // namespace

BinaryCookieRead readBinaryCookies(CookieBytes &bytes, const CookieReadLimits &limits)
{
    BinaryCookieRead read;
    const quint64 fileSize = bytes.size();
    if (const char *magic = fileSize >= 4 ? bytes.bytesAt(0, 4) : nullptr)
        read.beginsWithMagic = std::memcmp(magic, "cook", 4) == 0;

    // The page count; the first page follows the page-size table.
    if (fileSize < 8)
        return read;
    const char *header = bytes.bytesAt(4, 4);
    if (!header)
        return read;
    const quint64 pageCount = bigEndian32(header);
    quint64 position = 8 + 4 * pageCount;
    if (position > fileSize)
        return read;
    PageSizeTable table(bytes, pageCount);

    // The smallest record that can be kept: 56 fixed bytes and one byte of text.
    constexpr quint64 SmallestRecord = 57;
    constexpr WKCookFields::Text Texts[] = { WKCookFields::FileHost, WKCookFields::FileName,
        WKCookFields::FilePath, WKCookFields::FileValue };
    for (quint64 page = 0; page < pageCount; ++page) {
        // A page of no size, or one that would end beyond the file, ends the table.
        const std::optional<quint32> pageSize = table.size(page);
        if (!pageSize || *pageSize == 0 || position + *pageSize > fileSize)
            return read;
        read.pageSizes.append(qint64(*pageSize));
        if (position + 8 > fileSize)
            return read;
        const char *pageHeader = bytes.bytesAt(position + 4, 4);
        if (!pageHeader)
            return read;
        const quint64 cookieCount = littleEndian32(pageHeader);
        if (position + 12 + 4 * cookieCount > fileSize)
            return read;
        if (cookieCount == 0) {
            position += 12;
            continue;
        }
        quint64 record = position + 12 + 4 * cookieCount;
        for (quint64 k = 0; k < cookieCount; ++k) {
            // Positions only grow, so once no record fits before the end, none comes after.
            if (record + SmallestRecord > fileSize)
                return read;
            const char *fixed = bytes.bytesAt(record, 36);
            if (!fixed)
                return read;
            const RecordTexts texts { littleEndian32(fixed),
                { littleEndian32(fixed + 16), littleEndian32(fixed + 20),
                    littleEndian32(fixed + 24), littleEndian32(fixed + 28) },
                littleEndian32(fixed + 32) };
            const quint32 flags = littleEndian32(fixed + 8);
            if (texts.valid() && record + texts.size <= fileSize) {
                if (read.records.size() >= limits.records) {
                    read.limitReached = true;
                    return read;
                }
                WKCookFields fields;
                fields.cookieStartOffSet = record;
                fields.cookieLength = qint32(quint32(texts.size));
                if (flags & 1)
                    fields.secureValue = QStringLiteral("YES");
                // The texts lie inside the record: its size bounds them (a little is
                // reserved, the rest as it comes).
                fields.reserveTexts(qsizetype(std::min<quint64>(texts.size - 56, 1024)));
                qsizetype recordTexts = 0;
                int cutTexts = 0;
                for (size_t t = 0; t < std::size(Texts); ++t) {
                    const quint64 offset = texts.offsets[t];
                    size_t taken = 0;
                    bool cut = false;
                    const TextEnd end
                        = readText(bytes, record + offset, size_t(texts.end(offset) - offset),
                            size_t(limits.textBytes - read.textBytes - recordTexts), fields,
                            Texts[t], &taken, &cut);
                    if (end == TextEnd::OverBudget)
                        read.limitReached = true;
                    if (end != TextEnd::Read)
                        return read;
                    recordTexts += qsizetype(taken);
                    cutTexts += cut ? 1 : 0;
                }
                read.textBytes += recordTexts;
                read.cutTexts += cutTexts;
                // Long texts grew the block in steps: what it holds beyond them goes back.
                if (texts.size > 56 + 1024)
                    fields.squeezeTexts();
                read.records.push_back(std::make_shared<WKCookFileNode>(std::move(fields)));
            } else {
                ++read.droppedRecords;
            }
            if (texts.size == 0) {
                // The rest of the page would be this same record again: the next page starts here.
                break;
            }
            record += texts.size;
        }
        position = record;
    }
    read.whole = true;
    return read;
}

BinaryCookieRead readBinaryCookieFile(const QString &path, const CookieReadLimits &limits)
{
    CookieFileBytes bytes(path);
    if (!bytes.isOpen()) {
        BinaryCookieRead read;
        if (anythingAtCookiePath(path))
            read.found.finding = CookieStoreFinding::NotAStore;
        return read;
    }
    BinaryCookieRead read = readBinaryCookies(bytes, limits);
    read.opened = true;
    // Only a file that is a cookie file through and through is a store.
    read.found = read.beginsWithMagic && read.whole && bytes.identity()
        ? CookieReadFinding { CookieStoreFinding::Store, bytes.identity() }
        : CookieReadFinding { CookieStoreFinding::NotAStore, std::nullopt };
    return read;
}
