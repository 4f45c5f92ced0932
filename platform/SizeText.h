#pragma once

#include <QString>

#include <cstdio>

namespace platform {

// The size text of a byte count: decimal units (1000), the unit chosen from the exact count, the
// number from the count rounded to single precision and divided by 1000.0f one step at a time,
// written with `decimals` decimals ("%.2fKB"). Writes the text and its terminator into buffer,
// which must hold 100 characters; returns buffer.
char *writeSizeText(quint64 count, int decimals, char *buffer);

// The two-decimal size text as a string, written through a zeroed 100-character buffer.
QString sizeTextString(quint64 count);

// Reads n bytes at offset of file and writes them into buffer as 2n lower-case hex digits, without
// a terminator. Null for no file or n <= 0 (buffer untouched); buffer unchanged when the seek
// fails; bytes past the end of the file read as 00.
char *readHexString(FILE *file, qint64 offset, qint32 n, char *buffer);

} // namespace platform
