#include "platform/FtpWriteStream.h"

#include <QDeadlineTimer>
#include <QMetaObject>

#include <algorithm>
#include <cstring>
#include <mutex>

#include <curl/curl.h>

namespace platform {

namespace {

constexpr int driveIntervalMs = 5;
constexpr int closeTimeoutMs = 60000;

void initializeCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

struct FtpWriteStream::Curl
{
    CURLM *multi = nullptr;
    CURL *easy = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    QByteArray url;
    QByteArray userName;
    QByteArray password;

    ~Curl()
    {
        if (multi && easy)
            curl_multi_remove_handle(multi, easy);
        if (easy)
            curl_easy_cleanup(easy);
        if (multi)
            curl_multi_cleanup(multi);
        // The copy handed to libcurl goes with the handle; ours is wiped before it is freed.
        password.fill('\0');
    }
};

std::shared_ptr<FtpWriteStream> FtpWriteStream::createWithFTPURL(const QUrl &url)
{
    if (!url.isValid() || url.scheme().compare(QLatin1String("ftp"), Qt::CaseInsensitive) != 0
        || url.host().isEmpty())
        return nullptr;
    return std::shared_ptr<FtpWriteStream>(new FtpWriteStream(url));
}

FtpWriteStream::FtpWriteStream(const QUrl &url)
    : m_url(url)
{
    m_driver.setInterval(driveIntervalMs);
    connect(&m_driver, &QTimer::timeout, this, &FtpWriteStream::drive);
}

FtpWriteStream::~FtpWriteStream() = default;

void FtpWriteStream::scheduleInCurrentRunLoop()
{
    m_scheduled = true;
}

void FtpWriteStream::removeFromCurrentRunLoop()
{
    m_scheduled = false;
}

void FtpWriteStream::open()
{
    if (m_state != State::New)
        return;
    initializeCurlOnce();
    m_curl = std::make_unique<Curl>();
    m_curl->multi = curl_multi_init();
    m_curl->easy = curl_easy_init();
    if (!m_curl->multi || !m_curl->easy) {
        finishTransfer(CURLE_FAILED_INIT);
        return;
    }
    // The credentials travel as options, never inside the URL, so no text of ours holds them.
    QUrl target = m_url;
    target.setUserInfo(QString());
    m_curl->url = target.toEncoded();
    CURL *easy = m_curl->easy;
    curl_easy_setopt(easy, CURLOPT_URL, m_curl->url.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, &FtpWriteStream::readCallback);
    curl_easy_setopt(easy, CURLOPT_READDATA, this);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_curl->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, 60L);
    if (!m_userName.isNull()) {
        m_curl->userName = m_userName.toUtf8();
        curl_easy_setopt(easy, CURLOPT_USERNAME, m_curl->userName.constData());
    }
    if (!m_password.isNull()) {
        m_curl->password = m_password.toUtf8();
        curl_easy_setopt(easy, CURLOPT_PASSWORD, m_curl->password.constData());
    }
    curl_multi_add_handle(m_curl->multi, easy);
    m_state = State::Opening;
    m_driver.start();
    QTimer::singleShot(0, this, &FtpWriteStream::drive);
}

size_t FtpWriteStream::readCallback(char *buffer, size_t size, size_t count, void *userData)
{
    auto *stream = static_cast<FtpWriteStream *>(userData);
    const size_t capacity = size * count;
    if (!stream->m_pending.isEmpty()) {
        const size_t taken = std::min(capacity, size_t(stream->m_pending.size()));
        std::memcpy(buffer, stream->m_pending.constData(), taken);
        stream->m_pending.remove(0, qsizetype(taken));
        return taken;
    }
    if (stream->m_endOfFile)
        return 0;
    // Asked for data with nothing written: the upload is under way and wants more.
    if (stream->m_state == State::Opening) {
        stream->m_state = State::Open;
        stream->post(StreamEvent::OpenCompleted);
    }
    if (!stream->m_spacePosted) {
        stream->m_spacePosted = true;
        stream->post(StreamEvent::HasSpaceAvailable);
    }
    stream->m_paused = true;
    return CURL_READFUNC_PAUSE;
}

qint64 FtpWriteStream::write(const char *data, qint64 length)
{
    if (m_state != State::Open && m_state != State::Opening)
        return -1;
    if (m_endOfFile || length < 0)
        return -1;
    if (!m_pending.isEmpty() || length == 0)
        return 0;
    const qint64 taken = std::min(length, bufferCapacity);
    m_pending.append(data, taken);
    wake();
    return taken;
}

bool FtpWriteStream::hasSpaceAvailable() const
{
    return (m_state == State::Open || m_state == State::Opening) && m_pending.isEmpty()
        && !m_endOfFile;
}

void FtpWriteStream::wake()
{
    if (m_paused && m_curl && m_curl->easy) {
        m_paused = false;
        curl_easy_pause(m_curl->easy, CURLPAUSE_CONT);
    }
    QTimer::singleShot(0, this, &FtpWriteStream::drive);
}

void FtpWriteStream::drive()
{
    if (!m_curl || !m_curl->multi || (m_state != State::Opening && m_state != State::Open))
        return;
    int running = 0;
    curl_multi_perform(m_curl->multi, &running);
    int queued = 0;
    while (CURLMsg *message = curl_multi_info_read(m_curl->multi, &queued)) {
        if (message->msg == CURLMSG_DONE) {
            finishTransfer(message->data.result);
            return;
        }
    }
}

void FtpWriteStream::finishTransfer(int result)
{
    m_driver.stop();
    if (result == CURLE_OK) {
        m_state = State::Finished;
        if (!m_endOfFile)
            post(StreamEvent::EndEncountered);
        return;
    }
    m_state = State::Failed;
    const char *detail = m_curl ? m_curl->errorBuffer : "";
    m_errorText = QString::fromUtf8(detail[0] ? detail : curl_easy_strerror(CURLcode(result)));
    post(StreamEvent::ErrorOccurred);
}

void FtpWriteStream::close()
{
    if (m_state == State::Closed)
        return;
    m_delegate = nullptr;
    if ((m_state == State::Opening || m_state == State::Open) && m_curl) {
        // The file ends here: hand libcurl the end and wait for the server's confirmation.
        m_endOfFile = true;
        wake();
        QDeadlineTimer deadline(closeTimeoutMs);
        while (m_state == State::Opening || m_state == State::Open) {
            drive();
            if (m_state != State::Opening && m_state != State::Open)
                break;
            if (deadline.hasExpired()) {
                m_state = State::Failed;
                m_errorText = QStringLiteral("The server did not confirm the transfer in time");
                break;
            }
            curl_multi_poll(m_curl->multi, nullptr, 0, 50, nullptr);
        }
    }
    m_driver.stop();
    m_curl.reset();
    m_pending.clear();
    if (m_state != State::Finished)
        m_state = State::Closed;
}

void FtpWriteStream::post(StreamEvent event)
{
    QMetaObject::invokeMethod(
        this,
        [this, event] {
            if (event == StreamEvent::HasSpaceAvailable)
                m_spacePosted = false;
            if (m_scheduled && m_delegate && m_state != State::Closed)
                m_delegate->stream_handleEvent(this, event);
        },
        Qt::QueuedConnection);
}

} // namespace platform
