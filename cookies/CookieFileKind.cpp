#include "cookies/CookieFileKind.h"

#include <cstdio>

#include <unistd.h>

#include "platform/SizeText.h"
#include "cookies/CookieFiles.h"
#include "cookies/CookieText.h"

CookieFileKind cookieFileKind(const QString &path, QString *headString)
{
    const int fd = openRegularCookieFile(path);
    if (fd < 0)
        return CookieFileKind::Unreadable;
    FILE *file = ::fdopen(fd, "rb");
    if (!file) {
        ::close(fd);
        return CookieFileKind::Unreadable;
    }
    char head[2 * 4 + 1] = {};
    platform::readHexString(file, 0, 4, head);
    const QString headText = cookieText(head, sizeof head);
    if (headString)
        *headString = headText;
    CookieFileKind kind = CookieFileKind::Neither;
    if (headText.contains(QLatin1String("636f6f6b"), Qt::CaseInsensitive)) {
        kind = CookieFileKind::Binary;
    } else {
        char header[2 * 16 + 1] = {};
        platform::readHexString(file, 0, 16, header);
        if (cookieText(header, sizeof header)
                .contains(QLatin1String("53514C69746520666F726D6174203300"), Qt::CaseInsensitive))
            kind = CookieFileKind::Database;
    }
    std::fclose(file);
    return kind;
}
