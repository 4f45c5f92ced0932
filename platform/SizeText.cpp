#include "platform/SizeText.h"

#include <vector>

#include <sys/types.h>

namespace platform {

char *writeSizeText(quint64 count, int decimals, char *buffer)
{
    // Each step is a single-precision division, as the stored texts have always been made.
    const float x = static_cast<float>(count);
    float value = x;
    const char *unit = "bytes";
    if (count <= 999ULL) {
        value = x;
    } else if (count <= 999999ULL) {
        value = x / 1000.0f;
        unit = "KB";
    } else if (count <= 999999999ULL) {
        value = x / 1000.0f / 1000.0f;
        unit = "MB";
    } else if (count < 1000000000000ULL) {
        value = x / 1000.0f / 1000.0f / 1000.0f;
        unit = "GB";
    } else {
        value = x / 1000.0f / 1000.0f / 1000.0f / 1000.0f;
        unit = "TB";
    }
    std::snprintf(
        buffer, 100, decimals == 1 ? "%.1f%s" : "%.2f%s", static_cast<double>(value), unit);
    return buffer;
}

QString sizeTextString(quint64 count)
{
    char buffer[100] = {};
    return QString::fromLatin1(writeSizeText(count, 2, buffer));
}

char *readHexString(FILE *file, qint64 offset, qint32 n, char *buffer)
{
    if (!file || n <= 0)
        return nullptr;
    std::vector<unsigned char> scratch(static_cast<size_t>(n), 0);
    if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0)
        return buffer;
    const size_t got = std::fread(scratch.data(), 1, scratch.size(), file);
    Q_UNUSED(got); // a short read leaves the rest zero
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < scratch.size(); ++i) {
        buffer[2 * i] = digits[scratch[i] >> 4];
        buffer[2 * i + 1] = digits[scratch[i] & 0x0F];
    }
    return buffer;
}

} // namespace platform
