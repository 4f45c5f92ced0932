#include "desktop/IKImageItem.h"

QString IKImageItem::imageRepresentationType() const
{
    return platform::ImageBrowserPathRepresentationType;
}
