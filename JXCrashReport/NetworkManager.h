#pragma once

#include <QString>
#include <QUrl>

// The process's one network helper: address normalising for the crash-report upload and the count
// of network operations under way (changed on the main thread only).
class NetworkManager
{
public:
    static NetworkManager *sharedInstance();

    // nil (an empty URL) for no text or only blanks; "ftp://" added when the text has no scheme;
    // unchanged when the scheme is ftp in any letter case; nil for any other scheme.
    QUrl smartURLForString(const QString &str) const;
    bool isImageURL(const QUrl &url) const;
    // Makes <temp>/TestImage<n>.png from the bundle resource TestImage<n>.png repeated
    // 10^(n-1) times, for n from 1 to 4; reuses a file already there of exactly that size.
    QString pathForTestImage(size_t imageNumber) const;
    QString pathForTemporaryFileWithPrefix(const QString &prefix) const;

    void didStartNetworkOperation();
    void didStopNetworkOperation();
    quint64 networkOperationCount() const { return m_networkOperationCount; }
    void setNetworkOperationCount(quint64 count) { m_networkOperationCount = count; }

private:
    NetworkManager() = default;
    friend NetworkManager *CreateSharedNetworkManager();

    quint64 m_networkOperationCount = 0;
};
