#include "autoempty/StorageThreshold.h"

#include <limits>
#include <optional>

#include "platform/Defaults.h"
#include "platform/Log.h"
#include "platform/SizeText.h"

float storageSliderRatio(int value, double maximum)
{
    return static_cast<float>(static_cast<double>(static_cast<float>(value)) / maximum);
}

StorageThreshold storageThresholdForRatio(float ratio)
{
    float factor = 100.0f;
    if (ratio > 0.0f && ratio <= 0.25f)
        factor = 10.0f;
    else if (ratio > 0.25f && ratio <= 0.5f)
        factor = 20.0f;
    else if (ratio > 0.5f && ratio <= 0.75f)
        factor = 50.0f;
    float product = ratio * 1000.0f;
    product = product * 1000.0f;
    product = product * 1000.0f;
    product = product * factor;
    // A negative or non-finite product has no byte count; it falls to the floor like 0.
    const quint64 bytes = product > 0.0f && product < 1.8e19f ? static_cast<quint64>(product) : 0;
    if (bytes > SmallestStorageThreshold)
        return { bytes, storageThresholdLabel(bytes) };
    return { SmallestStorageThreshold, QStringLiteral("100MB") };
}

QString storageThresholdLabel(quint64 bytes)
{
    // The popover controller's one-decimal size text (class_size_to_unit_out_buffer).
    char buffer[100] = {};
    return QStringLiteral(" %1").arg(
        QString::fromLatin1(platform::writeSizeText(bytes, 1, buffer)));
}

int storageSliderPosition(quint64 bytes)
{
    if (bytes <= 2000000000ULL)
        return 2;
    if (bytes < 3000000000ULL)
        return 15;
    return 100;
}

StoredStorageThreshold storageThresholdFromSetting(const QVariant &stored)
{
    std::optional<quint64> bytes;
    switch (stored.typeId()) {
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        bytes = stored.toULongLong();
        break;
    case QMetaType::LongLong:
    case QMetaType::Int:
        if (stored.toLongLong() >= 0)
            bytes = quint64(stored.toLongLong());
        break;
    case QMetaType::Double: {
        const double number = stored.toDouble();
        if (number >= 18446744073709551615.0)
            bytes = std::numeric_limits<quint64>::max();
        else if (number >= 0) // not NaN
            bytes = quint64(number);
        break;
    }
    case QMetaType::QString: {
        bool ok = false;
        const quint64 number = stored.toString().trimmed().toULongLong(&ok);
        if (ok)
            bytes = number;
        break;
    }
    default:
        break;
    }
    if (!bytes || *bytes < SmallestStorageThreshold)
        return {};
    return { *bytes, true };
}

quint64 storageThresholdSetting()
{
    const QVariant stored
        = platform::Defaults::standard().objectForKey(QStringLiteral("TrashStorage"));
    const StoredStorageThreshold threshold = storageThresholdFromSetting(stored);
    if (!threshold.usable)
        platform::log(QStringLiteral("TrashStorage (%1) is no usable threshold; %2 bytes count")
                          .arg(stored.toString().left(100))
                          .arg(threshold.bytes));
    return threshold.bytes;
}

StorageThreshold storageThresholdShown(const QVariant &stored)
{
    const StoredStorageThreshold threshold = storageThresholdFromSetting(stored);
    if (!threshold.usable)
        return { threshold.bytes, QStringLiteral("100MB") };
    return { threshold.bytes, storageThresholdLabel(threshold.bytes) };
}
