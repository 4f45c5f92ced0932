#include "platform/Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/PathCodec.h"

namespace platform {

namespace {

// A file URL from the path's own bytes, so that any name comes out as it is on disk.
QUrl fileURL(const QString &path)
{
    const QByteArray bytes = encodePath(path);
    return QUrl::fromEncoded(QByteArrayLiteral("file://") + bytes.toPercentEncoding("/"));
}

void setClipboard(QMimeData *data)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setMimeData(data);
    else
        delete data;
}

} // namespace

Pasteboard &Pasteboard::general()
{
    static Pasteboard pasteboard;
    return pasteboard;
}

void Pasteboard::clearContents()
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->clear();
}

void Pasteboard::writeString(const QString &text)
{
    auto *data = new QMimeData;
    data->setText(text);
    setClipboard(data);
}

void Pasteboard::writeFileURLs(const QStringList &paths)
{
    QList<QUrl> urls;
    QByteArray list;
    QByteArray copied = "copy";
    for (const QString &path : paths) {
        const QUrl url = fileURL(path);
        urls.append(url);
        list += url.toEncoded() + "\r\n";
        copied += '\n' + url.toEncoded();
    }
    auto *data = new QMimeData;
    data->setData(QStringLiteral("text/uri-list"), list);
    data->setData(QStringLiteral("x-special/gnome-copied-files"), copied);
    data->setText(
        QString::fromLatin1(list.trimmed()).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    setClipboard(data);
}

QString Pasteboard::string() const
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text() : QString();
}

QList<QUrl> Pasteboard::fileURLs() const
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const QMimeData *data = clipboard ? clipboard->mimeData() : nullptr;
    return data && data->hasUrls() ? data->urls() : QList<QUrl>();
}

} // namespace platform
