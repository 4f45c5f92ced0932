#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>

// Text conversions shared by the cookie readers and the file-kind test.

// The text that a UTF-8 byte text spells: its bytes up to the first zero byte, or all `length`
// bytes when there is none. Bytes that are not valid UTF-8 (a stray continuation byte, an overlong
// form, a surrogate, a value above U+10FFFF, a cut sequence) give an empty string, never a
// replacement character.
QString cookieText(const char *bytes, size_t length);

// The same text as UTF-8: a view of the bytes up to the first zero, empty when they are not
// valid UTF-8.
QByteArrayView cookieTextBytes(const char *bytes, size_t length);

// The bytes themselves when they are valid UTF-8, else an empty view (for bytes known to hold no
// zero byte).
QByteArrayView validUtf8OrEmpty(const char *bytes, size_t length);

// Whether the bytes are valid UTF-8, as cookieText() judges them (no zero byte expected).
bool isValidUtf8(const unsigned char *bytes, size_t length);

// Writes the characters of the zero-terminated UTF-8 `text` as UTF-32 units into `units`, at most
// count - 1 of them and a zero unit after them (the count units are zeroed first); returns how
// many characters were written. Text that is not valid UTF-8 gives 0 and leaves the units zeroed.
qint32 utf8ToUtf32Units(const char *text, quint32 *units, qint32 count);

// The number that the first `length` characters of a hexadecimal text spell, most significant
// first: "0"-"9" and "a"-"f" count as digits, any other character (upper case included) as 0; the
// sum wraps at 32 bits. No text, or one shorter than length, gives 0.
quint32 numberFromHexText(const char *hex, qint32 length);

// Appends the two-character groups of the first `length` characters of a hex text to target, last
// group first (little-endian bytes to big-endian text). Of an odd length the first character is
// dropped.
void appendHexGroupsReversed(const char *hex, qint32 length, QByteArray &target);

// The `count` bytes from `start` as an unsigned big-endian number; 0 for a count below 1.
quint64 bigEndianNumber(const unsigned char *bytes, qint32 start, qint32 count);
