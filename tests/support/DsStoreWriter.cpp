#include "tests/support/DsStoreWriter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <set>

#include <QFile>
#include <QtEndian>

namespace testsupport {

namespace {

constexpr int StoreLog2 = 31; // the buddy allocator manages 2^31 bytes
constexpr int MinBlockLog2 = 5; // the low 5 bits of an address hold the size
constexpr quint32 MasterId = 1; // block 0 is the bookkeeping block itself
constexpr quint32 FirstNodeId = 2;
constexpr quint32 PageSize = 0x1000;

void appendU32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

void appendU64(QByteArray &out, quint64 value)
{
    char bytes[8];
    qToBigEndian(value, bytes);
    out.append(bytes, 8);
}

void appendUtf16(QByteArray &out, const QString &text)
{
    appendU32(out, quint32(text.size()));
    const qsizetype at = out.size();
    out.resize(at + text.size() * 2);
    qToBigEndian<quint16>(text.utf16(), text.size(), out.data() + at);
}

void putU32(QByteArray &out, qint64 at, quint32 value)
{
    qToBigEndian(value, out.data() + at);
}

void putBytes(QByteArray &out, qint64 at, QByteArrayView bytes)
{
    std::memcpy(out.data() + at, bytes.data(), bytes.size());
}

int log2Ceil(qint64 size)
{
    int log2 = MinBlockLog2;
    while ((qint64(1) << log2) < size)
        ++log2;
    return log2;
}

// The Finder's allocator: blocks of 2^n bytes at offsets that are multiples of their size, got by
// halving a larger free block; free list n holds the free blocks of 2^n bytes.
class BuddyAllocator
{
public:
    BuddyAllocator() { m_free[StoreLog2].insert(0); }

    // The offset of a new block of 2^log2 bytes, or -1 when the store is full.
    qint64 allocate(int log2)
    {
        int from = log2;
        while (from <= StoreLog2 && m_free[from].empty())
            ++from;
        if (from > StoreLog2)
            return -1;
        const quint32 offset = *m_free[from].begin();
        m_free[from].erase(m_free[from].begin());
        while (from > log2) {
            --from;
            m_free[from].insert(offset + (quint32(1) << from));
        }
        return offset;
    }

    // The lowest free block of at least 2^log2 bytes.
    qint64 lowestFree(int log2) const
    {
        qint64 lowest = -1;
        for (int n = log2; n <= StoreLog2; ++n) {
            if (!m_free[n].empty() && (lowest < 0 || *m_free[n].begin() < lowest))
                lowest = *m_free[n].begin();
        }
        return lowest;
    }

    const std::set<quint32> &freeList(int log2) const { return m_free[log2]; }
    qsizetype freeCount() const
    {
        qsizetype count = 0;
        for (const auto &list : m_free)
            count += qsizetype(list.size());
        return count;
    }

private:
    std::array<std::set<quint32>, StoreLog2 + 1> m_free;
};

QByteArray bookkeepingBlock(const std::vector<quint32> &addresses, const BuddyAllocator &allocator)
{
    QByteArray out;
    const qsizetype padded = (qsizetype(addresses.size()) + 255) / 256 * 256;
    out.reserve(8 + padded * 4 + 13 + 128 + allocator.freeCount() * 4);
    appendU32(out, quint32(addresses.size()));
    appendU32(out, 0);
    for (quint32 address : addresses)
        appendU32(out, address);
    out.append((padded - qsizetype(addresses.size())) * 4, '\0');
    appendU32(out, 1);
    out.append('\4');
    out.append("DSDB");
    appendU32(out, MasterId);
    for (int n = 0; n <= StoreLog2; ++n) {
        appendU32(out, quint32(allocator.freeList(n).size()));
        for (quint32 offset : allocator.freeList(n))
            appendU32(out, offset);
    }
    return out;
}

} // namespace

DsStoreValue DsStoreValue::ustr(const QString &text)
{
    DsStoreValue value { "ustr", {} };
    appendUtf16(value.bytes, text);
    return value;
}

DsStoreValue DsStoreValue::blob(const QByteArray &data)
{
    DsStoreValue value { "blob", {} };
    appendU32(value.bytes, quint32(data.size()));
    value.bytes += data;
    return value;
}

DsStoreValue DsStoreValue::longValue(quint32 number)
{
    DsStoreValue value { "long", {} };
    appendU32(value.bytes, number);
    return value;
}

DsStoreValue DsStoreValue::shor(quint16 number)
{
    DsStoreValue value { "shor", {} };
    appendU32(value.bytes, number);
    return value;
}

DsStoreValue DsStoreValue::boolean(bool flag)
{
    return { "bool", QByteArray(1, flag ? '\1' : '\0') };
}

DsStoreValue DsStoreValue::type(const QByteArray &code)
{
    return { "type", code.left(4).leftJustified(4, ' ') };
}

DsStoreValue DsStoreValue::comp(quint64 number)
{
    DsStoreValue value { "comp", {} };
    appendU64(value.bytes, number);
    return value;
}

DsStoreValue DsStoreValue::dutc(quint64 number)
{
    DsStoreValue value { "dutc", {} };
    appendU64(value.bytes, number);
    return value;
}

DsStoreValue DsStoreValue::raw(const QByteArray &typeCode, const QByteArray &bytes)
{
    return { typeCode, bytes };
}

void DsStoreWriter::add(const QString &fileName, const char *code, const DsStoreValue &value)
{
    m_records.push_back({ fileName, QByteArray(code, 4), value });
}

void DsStoreWriter::addPutBack(
    const QString &nameInTrash, const QString &folder, const QString &originalName)
{
    add(nameInTrash, "ptbL", DsStoreValue::ustr(folder));
    add(nameInTrash, "ptbN",
        DsStoreValue::ustr(originalName.isEmpty() ? nameInTrash : originalName));
}

void DsStoreWriter::setNodeSize(int bytes)
{
    m_nodeSize = bytes;
}

void DsStoreWriter::setStaleFreeBlock(const QByteArray &bytes)
{
    m_stale = bytes;
}

QByteArray DsStoreWriter::encodeRecord(
    const QString &fileName, const char *code, const DsStoreValue &value)
{
    QByteArray out;
    out.reserve(12 + fileName.size() * 2 + value.bytes.size());
    appendUtf16(out, fileName);
    out.append(code, 4);
    out.append(value.typeCode.left(4));
    out.append(value.bytes);
    return out;
}

QByteArray DsStoreWriter::toBytes(DsStoreLayout *layout) const
{
    // The Finder's order: file names compared as HFS+ does (case-folded UTF-16), then codes.
    const qsizetype count = qsizetype(m_records.size());
    std::vector<QString> folded(count);
    for (qsizetype i = 0; i < count; ++i)
        folded[i] = m_records[i].fileName.toCaseFolded();
    std::vector<qsizetype> order(count);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        if (const int c = folded[a].compare(folded[b]); c != 0)
            return c < 0;
        return m_records[a].code < m_records[b].code;
    });

    std::vector<QByteArray> encoded(count);
    qint64 largest = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const Record &record = m_records[order[i]];
        encoded[i] = encodeRecord(record.fileName, record.code.constData(), record.value);
        largest = qMax(largest, qint64(encoded[i].size()));
    }
    const int nodeLog2 = qMax(log2Ceil(m_nodeSize), log2Ceil(8 + 3 * (4 + largest)));
    const qint64 nodeSize = qint64(1) << nodeLog2;

    // Bottom-up: each level's nodes take as many (child, record) pairs as fit, then one record
    // goes up to separate them from the next node. Leaves have no child ids.
    std::vector<QByteArray> nodes;
    std::vector<quint32> children(count + 1, 0);
    std::vector<qsizetype> separators(count);
    std::iota(separators.begin(), separators.end(), 0);
    bool leaf = true;
    int internalLevels = 0;
    quint32 rootId = 0;
    auto pairSize = [&](qsizetype i) { return (leaf ? 0 : 4) + encoded[separators[i]].size(); };
    auto makeNode = [&](qsizetype first, qsizetype last, quint32 rightmost) {
        QByteArray node;
        appendU32(node, rightmost);
        appendU32(node, quint32(last - first + 1));
        for (qsizetype i = first; i <= last; ++i) {
            if (!leaf)
                appendU32(node, children[i]);
            node += encoded[separators[i]];
        }
        nodes.push_back(node);
        return FirstNodeId + quint32(nodes.size() - 1);
    };
    for (;;) {
        const qsizetype k = qsizetype(separators.size());
        if (k == 0) {
            rootId = makeNode(0, -1, 0);
            break;
        }
        std::vector<quint32> upperChildren;
        std::vector<qsizetype> upperSeparators;
        for (qsizetype first = 0; first < k;) {
            qint64 used = 8 + pairSize(first);
            qsizetype last = first;
            while (last + 1 < k && used + pairSize(last + 1) <= nodeSize)
                used += pairSize(++last);
            if (last == k - 1) {
                upperChildren.push_back(makeNode(first, last, children[k]));
                break;
            }
            if (last + 1 == k - 1)
                --last; // the last node needs a record of its own
            upperChildren.push_back(makeNode(first, last, children[last + 1]));
            upperSeparators.push_back(separators[last + 1]);
            first = last + 2;
        }
        if (upperSeparators.empty()) {
            rootId = upperChildren.front();
            break;
        }
        children = std::move(upperChildren);
        separators = std::move(upperSeparators);
        leaf = false;
        ++internalLevels;
    }

    BuddyAllocator allocator;
    allocator.allocate(MinBlockLog2); // the header
    const qint64 masterOffset = allocator.allocate(MinBlockLog2);
    std::vector<quint32> addresses(FirstNodeId + nodes.size());
    addresses[MasterId] = quint32(masterOffset) | MinBlockLog2;
    std::vector<qint64> nodeOffsets(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        nodeOffsets[i] = allocator.allocate(nodeLog2);
        if (nodeOffsets[i] < 0)
            return {};
        addresses[FirstNodeId + i] = quint32(nodeOffsets[i]) | quint32(nodeLog2);
    }

    // The bookkeeping block lists the free blocks left after its own allocation.
    int bookkeepingLog2 = log2Ceil(
        8 + qint64(addresses.size() + 255) / 256 * 1024 + 13 + 128 + allocator.freeCount() * 4);
    qint64 bookkeepingOffset = -1;
    QByteArray bookkeeping;
    for (; bookkeepingLog2 <= StoreLog2; ++bookkeepingLog2) {
        BuddyAllocator trial = allocator;
        bookkeepingOffset = trial.allocate(bookkeepingLog2);
        if (bookkeepingOffset < 0)
            return {};
        addresses[0] = quint32(bookkeepingOffset) | quint32(bookkeepingLog2);
        bookkeeping = bookkeepingBlock(addresses, trial);
        if (bookkeeping.size() <= (qint64(1) << bookkeepingLog2)) {
            allocator = trial;
            break;
        }
    }

    qint64 end = qMax(masterOffset + 32, bookkeepingOffset + (qint64(1) << bookkeepingLog2));
    if (!nodeOffsets.empty())
        end = qMax(end, *std::max_element(nodeOffsets.begin(), nodeOffsets.end()) + nodeSize);
    qint64 staleOffset = -1;
    if (!m_stale.isEmpty()) {
        staleOffset = allocator.lowestFree(log2Ceil(m_stale.size()));
        if (staleOffset < 0)
            return {};
        end = qMax(end, staleOffset + m_stale.size());
    }

    QByteArray out(4 + end, '\0');
    out[3] = '\1';
    putBytes(out, 4, "Bud1");
    putU32(out, 8, quint32(bookkeepingOffset));
    putU32(out, 12, quint32(1) << bookkeepingLog2);
    putU32(out, 16, quint32(bookkeepingOffset));
    putBytes(out, 4 + bookkeepingOffset, bookkeeping);
    putU32(out, 4 + masterOffset, rootId);
    putU32(out, 4 + masterOffset + 4, quint32(internalLevels));
    putU32(out, 4 + masterOffset + 8, quint32(count));
    putU32(out, 4 + masterOffset + 12, quint32(nodes.size()));
    putU32(out, 4 + masterOffset + 16, PageSize);
    for (size_t i = 0; i < nodes.size(); ++i)
        putBytes(out, 4 + nodeOffsets[i], nodes[i]);
    if (staleOffset >= 0)
        putBytes(out, 4 + staleOffset, m_stale);

    if (layout) {
        layout->bookkeepingOffset = 4 + bookkeepingOffset;
        layout->masterOffset = 4 + masterOffset;
        layout->rootNodeId = rootId;
        layout->internalLevels = internalLevels;
        layout->nodeSize = int(nodeSize);
        layout->nodeOffsets.clear();
        for (size_t i = 0; i < nodes.size(); ++i)
            layout->nodeOffsets.insert(FirstNodeId + quint32(i), 4 + nodeOffsets[i]);
        layout->staleOffset = staleOffset < 0 ? -1 : 4 + staleOffset;
    }
    return out;
}

bool DsStoreWriter::writeFile(const QString &path) const
{
    const QByteArray bytes = toBytes();
    QFile file(path);
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

} // namespace testsupport
