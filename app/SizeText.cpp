// The application object's size text and hex reading, over the platform's routines.
#include "app/AppDelegate.h"

#include "platform/SizeText.h"

char *AppDelegate::size_to_unit_out_buffer(quint64 size, char *buffer)
{
    return platform::writeSizeText(size, 2, buffer);
}

char *AppDelegate::getHexString_offset_longth_theChar(
    FILE *file, qint64 offset, qint32 n, char *buffer)
{
    return platform::readHexString(file, offset, n, buffer);
}
