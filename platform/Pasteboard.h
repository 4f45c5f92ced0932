#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace platform {

// The general pasteboard, over the desktop's clipboard. Clearing and writing replace what the
// clipboard holds; reading answers what is there now, whoever wrote it. Main thread only.
class Pasteboard
{
public:
    static Pasteboard &general();

    void clearContents();
    // A text object (text/plain).
    void writeString(const QString &text);
    // File URLs, as file managers take them (text/uri-list, the GNOME copy list, and the URLs as
    // text). A folder's URL is written as any file's: without a trailing slash.
    void writeFileURLs(const QStringList &paths);

    QString string() const;
    QList<QUrl> fileURLs() const;

private:
    Pasteboard() = default;
};

} // namespace platform
