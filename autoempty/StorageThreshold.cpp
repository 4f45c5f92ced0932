#include "autoempty/StorageThreshold.h"

#include "app/PPopoverviewConterller.h"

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
    constexpr quint64 floor = 100000000ULL;
    if (bytes > floor)
        return { bytes, storageThresholdLabel(bytes) };
    return { floor, QStringLiteral("100MB") };
}

QString storageThresholdLabel(quint64 bytes)
{
    char buffer[100] = {};
    return QStringLiteral(" %1").arg(
        QString::fromLatin1(PPopoverviewConterller::class_size_to_unit_out_buffer(bytes, buffer)));
}

int storageSliderPosition(quint64 bytes)
{
    if (bytes <= 2000000000ULL)
        return 2;
    if (bytes < 3000000000ULL)
        return 15;
    return 100;
}
