#pragma once

#include <QString>

// The size threshold of the automatic emptying, as the settings slider sets it.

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
