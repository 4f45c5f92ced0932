#include "JXCrashReport/NetworkManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <mutex>

#include "platform/Application.h"
#include "platform/Bundle.h"
#include "platform/Log.h"

NetworkManager *CreateSharedNetworkManager()
{
    return new NetworkManager;
}

NetworkManager *NetworkManager::sharedInstance()
{
    static std::once_flag once;
    static NetworkManager *shared = nullptr;
    std::call_once(once, [] { shared = CreateSharedNetworkManager(); });
    return shared;
}

QUrl NetworkManager::smartURLForString(const QString &str) const
{
    if (str.isNull())
        return {};
    // Blanks and tabs go at both ends; line ends are not white space here.
    qsizetype begin = 0;
    qsizetype end = str.size();
    auto isBlank = [](QChar c) { return c.category() == QChar::Separator_Space || c == u'\t'; };
    while (begin < end && isBlank(str.at(begin)))
        ++begin;
    while (end > begin && isBlank(str.at(end - 1)))
        --end;
    const QString trimmed = str.mid(begin, end - begin);
    if (trimmed.isEmpty())
        return {};
    const qsizetype schemeEnd = trimmed.indexOf(QLatin1String("://"));
    QUrl url;
    if (schemeEnd < 0)
        url = QUrl(QStringLiteral("ftp://%1").arg(trimmed), QUrl::StrictMode);
    else if (trimmed.left(schemeEnd).compare(QLatin1String("ftp"), Qt::CaseInsensitive) == 0)
        url = QUrl(trimmed, QUrl::StrictMode);
    // A text that makes no valid address gives none, as a failed URLWithString: does.
    return url.isValid() ? url : QUrl();
}

bool NetworkManager::isImageURL(const QUrl &url) const
{
    if (url.isEmpty())
        return false;
    const QString extension = QFileInfo(url.path()).suffix();
    if (extension.isEmpty())
        return false;
    for (const char *image : { "gif", "png", "jpg" }) {
        if (extension.compare(QLatin1String(image), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString NetworkManager::pathForTestImage(size_t imageNumber) const
{
    if (imageNumber < 1 || imageNumber > 4)
        return {};
    const QString resource = platform::Bundle::main().pathForResource(
        QStringLiteral("TestImage%1").arg(imageNumber), QStringLiteral("png"));
    if (resource.isEmpty())
        return {};
    QFile source(resource);
    if (!source.open(QIODevice::ReadOnly))
        return {};
    const QByteArray image = source.readAll();
    size_t repeat = 1;
    for (size_t i = 1; i < imageNumber; ++i)
        repeat *= 10;
    const QString path = QDir::temp().filePath(QStringLiteral("TestImage%1.png").arg(imageNumber));
    const qint64 expected = qint64(image.size()) * qint64(repeat);
    const QFileInfo existing(path);
    if (existing.isFile() && existing.size() == expected)
        return path;
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    for (size_t i = 0; i < repeat; ++i) {
        if (out.write(image) != image.size())
            return {};
    }
    if (!out.flush())
        return {};
    platform::log(QStringLiteral("%1 - %2").arg(repeat, 5).arg(path));
    return path;
}

QString NetworkManager::pathForTemporaryFileWithPrefix(const QString &prefix) const
{
    const QUuid uuid = QUuid::createUuid();
    if (uuid.isNull())
        return {};
    return QDir::temp().filePath(
        QStringLiteral("%1-%2").arg(prefix, uuid.toString(QUuid::WithoutBraces).toUpper()));
}

void NetworkManager::didStartNetworkOperation()
{
    if (platform::isMainThread())
        ++m_networkOperationCount;
}

void NetworkManager::didStopNetworkOperation()
{
    if (platform::isMainThread() && m_networkOperationCount > 0)
        --m_networkOperationCount;
}
