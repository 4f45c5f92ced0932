#pragma once

#include <QString>
#include <QVariant>

// The size threshold of the automatic emptying, as the settings slider sets it.

// The smallest threshold the slider offers.
constexpr quint64 SmallestStorageThreshold = 100000000ULL;

// The slider's position as a ratio: the integer value through single precision, divided by the
// maximum in double precision, the quotient rounded to single precision.
float storageSliderRatio(int value, double maximum);

// The threshold for a ratio and the label text that shows it. The steps are single-precision
// products (r x 1000 x 1000 x 1000 x factor, the factor 10, 20, 50 or 100 by the quarter r falls
// in, 100 for r <= 0), truncated; a result of at most 100,000,000 becomes the floor
// 100,000,000 and the label "100MB", any other shows " " and its one-decimal size text.
struct StorageThreshold
{
    quint64 bytes = 0;
    QString label;
};
StorageThreshold storageThresholdForRatio(float ratio);

// The label of a stored threshold: " " and its one-decimal size text.
QString storageThresholdLabel(quint64 bytes);

// The slider position that stands for a stored threshold: 2 up to 2,000,000,000, 15 below
// 3,000,000,000, 100 from there on. It does not reproduce the threshold; the label does.
int storageSliderPosition(quint64 bytes);

// The threshold a stored TrashStorage stands for. A number counts as itself (a double truncated,
// one beyond 64 bits as the largest count), and so does a string holding a decimal count; anything
// else, and anything below the smallest threshold (0, a negative number), counts as the smallest
// threshold and is not usable as it stands.
struct StoredStorageThreshold
{
    quint64 bytes = SmallestStorageThreshold;
    bool usable = false;
};
StoredStorageThreshold storageThresholdFromSetting(const QVariant &stored);

// TrashStorage from the user defaults, as the six-hourly check compares it; one that is not usable
// as it stands is logged each time.
quint64 storageThresholdSetting();

// What the threshold control shows for a stored TrashStorage: the threshold the six-hourly check
// compares and its label (" " and its one-decimal size text; "100MB", as the slider's floor, for
// a value that counts as the smallest threshold because it is not usable as it stands).
StorageThreshold storageThresholdShown(const QVariant &stored);
