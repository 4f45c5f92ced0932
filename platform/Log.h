#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>

namespace platform {

// One line to the system log (syslog(3) at LOG_NOTICE, ident = the application's name) and to
// standard error, in UTF-8 except that a path's bytes 0xa0..0xff that are not UTF-8 go out as they
// are (encodePath). Control characters (a newline, a tab, an escape, the C1 controls...), the bytes
// 0x80..0x9f that are not part of valid UTF-8, and the backslash are written as escapes ("\n",
// "\t", "\x1b", "\x9b", "\\"), so that a name or an argument can never begin a line of its own
// or steer a terminal. Thread-safe. While a LogCapture lives, the line (escaped) goes to it instead
// of syslog.
void log(const QString &line);

// The line as log writes it: control characters, stray bytes 0x80..0x9f and the backslash escaped.
QString escapedLogLine(const QString &line);

// Collects the lines logged while it lives (tests). One at a time.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const;

private:
    friend void log(const QString &line);

    mutable QMutex m_mutex;
    QStringList m_lines;
};

} // namespace platform
