#include "platform/URLConnection.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace platform {

namespace {

URLError errorFor(QNetworkReply::NetworkError error, const QString &qtText, const QUrl &url)
{
    URLError e;
    e.failingURLString = url.toString();
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        e.code = -1004;
        e.localizedDescription = QStringLiteral("Could not connect to the server.");
        break;
    case QNetworkReply::HostNotFoundError:
        e.code = -1003;
        e.localizedDescription
            = QStringLiteral("A server with the specified hostname could not be found.");
        break;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // the transfer time-out aborts this way
        e.code = -1001;
        e.localizedDescription = QStringLiteral("The request timed out.");
        break;
    case QNetworkReply::RemoteHostClosedError:
        e.code = -1005;
        e.localizedDescription = QStringLiteral("The network connection was lost.");
        break;
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
        e.code = -1009;
        e.localizedDescription = QStringLiteral("The Internet connection appears to be offline.");
        break;
    default:
        e.code = -1;
        e.localizedDescription = qtText;
    }
    return e;
}

} // namespace

std::unique_ptr<URLConnection> URLConnection::connectionWithRequest(
    const URLRequest &request, URLConnectionDelegate *delegate)
{
    const QString scheme = request.url.scheme();
    if (!request.url.isValid() || request.url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return nullptr;
    return std::unique_ptr<URLConnection>(new URLConnection(request, delegate));
}

URLConnection::URLConnection(const URLRequest &request, URLConnectionDelegate *delegate)
    : m_url(request.url)
    , m_delegate(delegate)
    , m_manager(new QNetworkAccessManager(this))
{
    QNetworkRequest networkRequest(request.url);
    networkRequest.setTransferTimeout(static_cast<int>(request.timeoutInterval * 1000.0));
    networkRequest.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    m_reply = m_manager->get(networkRequest);
    QNetworkReply *reply = m_reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid() || m_done)
            return;
        URLResponse response;
        response.url = reply->url();
        response.statusCode = status.toInt();
        response.mimeType = reply->header(QNetworkRequest::ContentTypeHeader)
                                .toString()
                                .section(QLatin1Char(';'), 0, 0);
        m_delegate->connection_didReceiveResponse(this, response);
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (m_done)
            return;
        const QByteArray data = reply->readAll();
        if (!data.isEmpty())
            m_delegate->connection_didReceiveData(this, data);
    });
    connect(reply, &QNetworkReply::finished, this, &URLConnection::finished);
}

URLConnection::~URLConnection()
{
    cancel();
}

void URLConnection::cancel()
{
    m_done = true;
    m_cancelled = true;
    if (m_reply) {
        QNetworkReply *reply = m_reply;
        m_reply = nullptr;
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }
}

void URLConnection::finished()
{
    if (m_done || !m_reply)
        return;
    QNetworkReply *reply = m_reply;
    m_done = true;
    m_reply = nullptr;
    reply->deleteLater();
    // A page with an HTTP error status is still a response; only a failure to talk fails.
    const QNetworkReply::NetworkError error = reply->error();
    const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()
        && (error == QNetworkReply::NoError
            || (error >= QNetworkReply::ContentAccessDenied
                && error < QNetworkReply::ProtocolUnknownError)
            || error >= QNetworkReply::InternalServerError);
    if (!answered) {
        m_delegate->connection_didFailWithError(this, errorFor(error, reply->errorString(), m_url));
        return;
    }
    const QByteArray rest = reply->readAll();
    if (!rest.isEmpty())
        m_delegate->connection_didReceiveData(this, rest);
    if (!m_cancelled)
        m_delegate->connectionDidFinishLoading(this);
}

} // namespace platform
