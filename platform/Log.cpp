#include "platform/Log.h"

#include <cstdio>

#include <syslog.h>

#include <QCoreApplication>

#include "platform/PathCodec.h"

namespace platform {

namespace {

QMutex captureMutex;
LogCapture *activeCapture = nullptr;

void openSystemLog()
{
    // openlog keeps the pointer, so the name must outlive every later call.
    static const QByteArray ident = [] {
        const QString name = QCoreApplication::applicationName();
        return name.isEmpty() ? QByteArray("Dovrel") : name.toUtf8();
    }();
    openlog(ident.constData(), LOG_PID, LOG_USER);
}

} // namespace

QString escapedLogLine(const QString &line)
{
    QString escaped;
    escaped.reserve(line.size());
    for (const QChar c : line) {
        switch (c.unicode()) {
        case '\\':
            escaped += QLatin1String("\\\\");
            continue;
        case '\n':
            escaped += QLatin1String("\\n");
            continue;
        case '\r':
            escaped += QLatin1String("\\r");
            continue;
        case '\t':
            escaped += QLatin1String("\\t");
            continue;
        default:
            break;
        }
        // A byte 0x80..0x9f of a name that is not UTF-8 comes as U+DC80..U+DC9F (decodePath): as
        // a raw byte it would be an 8-bit control to a terminal (0x9b opens a CSI sequence), so it
        // is escaped as the control characters are. The other escaped bytes go out as they are.
        const char16_t unit = c.unicode();
        if (unit >= 0xdc80 && unit <= 0xdc9f)
            escaped += QStringLiteral("\\x%1").arg(unit - 0xdc00, 2, 16, QLatin1Char('0'));
        else if (c.category() == QChar::Other_Control)
            escaped += QStringLiteral("\\x%1").arg(unit, 2, 16, QLatin1Char('0'));
        else
            escaped += c;
    }
    return escaped;
}

void log(const QString &rawLine)
{
    const QString line = escapedLogLine(rawLine);
    // Through encodePath, so that a path in the line shows the name's real bytes.
    const QByteArray utf8 = encodePath(line);
    std::fprintf(stderr, "%s\n", utf8.constData());
    {
        QMutexLocker lock(&captureMutex);
        if (activeCapture) {
            QMutexLocker captureLock(&activeCapture->m_mutex);
            activeCapture->m_lines.append(line);
            return;
        }
    }
    static const bool opened = (openSystemLog(), true);
    Q_UNUSED(opened);
    syslog(LOG_NOTICE, "%s", utf8.constData());
}

LogCapture::LogCapture()
{
    QMutexLocker lock(&captureMutex);
    Q_ASSERT(!activeCapture);
    activeCapture = this;
}

LogCapture::~LogCapture()
{
    QMutexLocker lock(&captureMutex);
    if (activeCapture == this)
        activeCapture = nullptr;
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&m_mutex);
    return m_lines;
}

} // namespace platform
