#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace platform {

class FtpWriteStream;

// The stream events of the Mac's streams, with their values.
enum class StreamEvent {
    None = 0,
    OpenCompleted = 1,
    HasBytesAvailable = 2,
    HasSpaceAvailable = 4,
    ErrorOccurred = 8,
    EndEncountered = 16,
};

class StreamDelegate
{
public:
    virtual ~StreamDelegate() = default;
    virtual void stream_handleEvent(FtpWriteStream *stream, StreamEvent event) = 0;
};

// An FTP write stream (CFWriteStreamCreateWithFTPURL) that uploads what is written to it to one
// file URL, over libcurl, driven from the main loop while it is scheduled there. Its events reach
// the delegate on the main loop, never from inside a write or a close:
// - OpenCompleted once the server has accepted the login and the upload, then
// - HasSpaceAvailable whenever everything written so far has gone to the network;
// - ErrorOccurred when the connection, the login or the transfer fails (errorText says why).
// write() takes at most 32768 bytes at a time and answers how many it took, 0 while the earlier
// bytes are still on their way, -1 after an error or before open(). close() ends the file: it
// waits (up to 60 seconds) until the server has the last byte and has confirmed the transfer, so
// that a program may quit right after it. The password is never logged or put in a text.
class FtpWriteStream : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 bufferCapacity = 32768;

    // Null unless the URL's scheme is ftp and it has a host.
    static std::shared_ptr<FtpWriteStream> createWithFTPURL(const QUrl &url);
    ~FtpWriteStream() override;

    QUrl url() const { return m_url; }
    void setUserName(const QString &userName)
    {
        m_userName = userName;
    } // kCFStreamPropertyFTPUserName
    void setPassword(const QString &password)
    {
        m_password = password;
    } // kCFStreamPropertyFTPPassword
    void setDelegate(StreamDelegate *delegate) { m_delegate = delegate; }
    StreamDelegate *delegate() const { return m_delegate; }

    void scheduleInCurrentRunLoop();
    void removeFromCurrentRunLoop();
    void open();
    void close();
    qint64 write(const char *data, qint64 length);
    bool hasSpaceAvailable() const;

    bool isOpen() const { return m_state == State::Opening || m_state == State::Open; }
    QString errorText() const { return m_errorText; }
    bool transferSucceeded() const { return m_state == State::Finished; }

private:
    struct Curl;
    enum class State { New, Opening, Open, Failed, Finished, Closed };

    explicit FtpWriteStream(const QUrl &url);
    static size_t readCallback(char *buffer, size_t size, size_t count, void *stream);
    void drive();
    void finishTransfer(int result);
    void post(StreamEvent event);
    void wake();

    QUrl m_url;
    QString m_userName;
    QString m_password;
    StreamDelegate *m_delegate = nullptr;
    std::unique_ptr<Curl> m_curl;
    QTimer m_driver;
    State m_state = State::New;
    QByteArray m_pending; // written and not yet handed to libcurl
    bool m_endOfFile = false;
    bool m_paused = false;
    bool m_spacePosted = false;
    bool m_openPosted = false;
    bool m_scheduled = false;
    QString m_errorText;
};

} // namespace platform
