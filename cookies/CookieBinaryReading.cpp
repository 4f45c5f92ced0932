// The Safari binary cookie reader's glue, and the small reading operations of its family.
#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <vector>

#include <sys/stat.h>

#include "app/AppDelegate.h"
#include "cookies/BinaryCookieReader.h"
#include "cookies/CookieFiles.h"
#include "cookies/CookieLimits.h"
#include "cookies/CookieStore.h"
#include "cookies/CookieText.h"
#include "platform/Log.h"
#include "platform/SizeText.h"

namespace {

// A file full of broken records must not flood the system log.
constexpr int DroppedRecordLogLimit = 100;

// The hex text of length bytes at offset, zero-terminated; empty for a length outside 1..8, the
// widest number these operations read.
QByteArray hexText(FILE *file, quint64 offset, qint32 length)
{
    if (!file || length < 1 || length > 8)
        return {};
    QByteArray text(2 * length, '\0');
    platform::readHexString(file, qint64(offset), length, text.data());
    return text;
}

} // namespace

void AppDelegate::ReadCookBinaryFileWithPath(const QString &path)
{
    BinaryCookieRead read = readBinaryCookieFile(path);
    currentScanFinding = std::make_unique<CookieReadFinding>(read.found);
    if (!read.opened)
        return;
    *pagesizeArray = std::move(read.pageSizes);
    const size_t kept = read.records.size();
    cookArray->insert(cookArray->end(), std::make_move_iterator(read.records.begin()),
        std::make_move_iterator(read.records.end()));
    for (int i = 0; i < std::min(read.droppedRecords, DroppedRecordLogLimit); ++i)
        platform::log(QStringLiteral("sadfasdfasdfasd"));
    if (read.cutTexts > 0) {
        platform::log(QStringLiteral("Cut %1 of the texts of \"%2\" to their first %3 bytes")
                          .arg(read.cutTexts)
                          .arg(path)
                          .arg(BinaryCookieTextLimit));
    }
    if (read.limitReached)
        logCookieLimitReached(path, kept);
}

char *AppDelegate::readData_buffer_offset_longth(
    FILE *file, char *buffer, quint64 offset, qint32 length)
{
    if (!file || !buffer || offset == 0 || length <= 0)
        return nullptr;
    std::memset(buffer, 0, size_t(length));
    if (fseeko(file, off_t(offset), SEEK_SET) == 0) {
        const size_t got = std::fread(buffer, 1, size_t(length), file);
        Q_UNUSED(got); // bytes beyond the end of the file stay zero
    }
    return buffer;
}

char *AppDelegate::AnalyseCookBinaryDataFile_offset_length_data(
    FILE *file, quint64 offset, qint32 length, char *data)
{
    if (length == 0)
        return nullptr;
    return readData_buffer_offset_longth(file, data, offset, length);
}

quint64 AppDelegate::readBigEndian_point_size(
    const unsigned char *bytes, qint32 start, qint32 count)
{
    return bigEndianNumber(bytes, start, count);
}

quint64 AppDelegate::AnalyseCookBinaryNumberDataFile_offset_length(
    FILE *file, quint64 offset, qint32 length)
{
    if (!file || length < 1 || length > 8)
        return 0;
    unsigned char bytes[8] = {};
    if (fseeko(file, off_t(offset), SEEK_SET) == 0) {
        const size_t got = std::fread(bytes, 1, size_t(length), file);
        Q_UNUSED(got);
    }
    return readBigEndian_point_size(bytes, 0, length);
}

quint64 AppDelegate::GetNomEndianLengthwithHandle_withOfffset_withLongth(
    FILE *file, quint64 offset, qint32 length)
{
    return AnalyseCookBinaryNumberDataFile_offset_length(file, offset, length);
}

quint32 AppDelegate::GetLitteEndianLengthwithHandle_withOffset_withLongth(
    FILE *file, quint64 offset, qint32 length)
{
    const QByteArray hex = hexText(file, offset, length);
    QByteArray bigEndian;
    convertLitteToBigStringWithStr_targetStr_withlongth(
        hex.constData(), bigEndian, qint32(hex.size()));
    return DemaNumberFormHexChar_longth(bigEndian.constData(), qint32(bigEndian.size()));
}

void AppDelegate::PutPageSizeIntoArrayWithPageSize_withCurrnetOffset_withFileHandle(
    quint32 pageCount, quint64 *position, FILE *file)
{
    // A page-size table that would end beyond the file adds nothing. The entries are taken one
    // at a time, the pages laid after the table one after another: a page size of 0, or one whose
    // page would end beyond the file, ends the table.
    struct stat status;
    if (!file || !position || ::fstat(fileno(file), &status) != 0
        || *position + 4 * quint64(pageCount) > quint64(status.st_size))
        return;
    quint64 page = *position + 4 * quint64(pageCount);
    for (quint32 entry = 0; entry < pageCount; ++entry) {
        const QByteArray hex = hexText(file, *position, 4);
        const quint32 size = DemaNumberFormHexChar_longth(hex.constData(), 8);
        if (size == 0 || page + size > quint64(status.st_size))
            return;
        pagesizeArray->append(qint64(size));
        page += size;
        *position += 4;
    }
}

void AppDelegate::convertLitteToBigStringWithStr_targetStr_withlongth(
    const char *hex, QByteArray &target, qint32 length)
{
    appendHexGroupsReversed(hex, length, target);
}

quint32 AppDelegate::DemaNumberFormHexChar_longth(const char *hex, qint32 length)
{
    return numberFromHexText(hex, length);
}

QString AppDelegate::GetStringFormChar(const char *text)
{
    if (!text)
        return QString(QLatin1String(""));
    const size_t length = std::strlen(text);
    std::vector<quint32> units(length + 1, 0);
    const qint32 count = Char2Unicode_uncode_count(text, units.data(), qint32(units.size()));
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(units.data()), count);
}

qint32 AppDelegate::Char2Unicode_uncode_count(const char *text, quint32 *units, qint32 count)
{
    return utf8ToUtf32Units(text, units, count);
}
