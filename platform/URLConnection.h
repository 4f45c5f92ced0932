#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace platform {

class URLConnection;

struct URLRequest
{
    QUrl url;
    double timeoutInterval = 60.0; // seconds, the platform's default
};

struct URLResponse
{
    QUrl url;
    int statusCode = 0; // the HTTP status; a page of any status is a response
    QString mimeType;
};

struct URLError
{
    int code = 0; // the Mac's URL error codes: -1001 timed out, -1003 no such host, -1004 refused
    QString localizedDescription;
    QString failingURLString;
};

// Told what an asynchronous connection receives, on the main thread, in this order: a response
// (whenever one arrives, one per redirect followed), the pieces of the body, then either the end
// or the failure. A cancelled connection tells nothing more.
class URLConnectionDelegate
{
public:
    virtual ~URLConnectionDelegate() = default;
    virtual void connection_didReceiveResponse(
        URLConnection *connection, const URLResponse &response)
        = 0;
    virtual void connection_didReceiveData(URLConnection *connection, const QByteArray &data) = 0;
    virtual void connectionDidFinishLoading(URLConnection *connection) = 0;
    virtual void connection_didFailWithError(URLConnection *connection, const URLError &error) = 0;
};

// An asynchronous HTTP GET that starts at once. Deleting it cancels it; a delegate that lets go of
// its connection inside a callback cancels it and deletes it later (deleteLater).
class URLConnection : public QObject
{
    Q_OBJECT
public:
    // Null when the request cannot be made (no valid http or https URL).
    static std::unique_ptr<URLConnection> connectionWithRequest(
        const URLRequest &request, URLConnectionDelegate *delegate);
    ~URLConnection() override;

    void cancel();
    QUrl url() const { return m_url; }

private:
    URLConnection(const URLRequest &request, URLConnectionDelegate *delegate);
    void finished();

    QUrl m_url;
    URLConnectionDelegate *m_delegate;
    QNetworkAccessManager *m_manager;
    QPointer<QNetworkReply> m_reply;
    bool m_done = false;
    bool m_cancelled = false;
};

} // namespace platform
