#pragma once

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTimer>

#include <array>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/Alert.h"
#include "platform/Application.h"
#include "platform/FtpWriteStream.h"
#include "platform/InterfaceLoader.h"

class QAbstractButton;
#include <QWidget>

// Tarvok's application delegate: the launch sequence that empties the trashes (or only the trash
// entries it was given) and quits, and the crash-report sender that nothing starts.
class AppDelegate : public platform::InterfaceObject,
                    public platform::ApplicationDelegate,
                    public platform::StreamDelegate
{
    Q_OBJECT
public:
    static constexpr quint64 kSendBufferSize = 32768;
    // More than this many bytes left after emptying brings up the alert.
    static constexpr quint64 kLeftOverLimit = 1000000;

    AppDelegate();
    ~AppDelegate() override; // dealloc

    void connectOutlets(const platform::InterfaceFile &file) override;
    void awakeFromNib() override;
    void applicationDidFinishLaunching(QObject *notification) override;

    // ---- crash-report sender
    void checkTimer_Hanld(QObject *timer);
    bool checkTheApplicationIsRun();
    bool checkTheReportFileisExsit();
    QString getCrashFileFullPath();
    bool isSending() const;
    void startSend(const QString &filePath);
    void updateStatus(const QString &statusString);
    void sendDidStopWithStatus(const QString &statusString);
    void stopSendWithStatus(const QString &statusString);
    void stream_handleEvent(platform::FtpWriteStream *stream, platform::StreamEvent event) override;
    void sendDidStart();

    quint64 fastFolderSizeAtFilePath(const QString &path);

    // ---- accessors
    QWidget *window() const { return m_window; }
    void setWindow(QWidget *window) { m_window = window; }
    std::shared_ptr<platform::FtpWriteStream> networkStream() const;
    void setNetworkStream(std::shared_ptr<platform::FtpWriteStream> stream);
    std::shared_ptr<QFile> fileStream() const;
    void setFileStream(std::shared_ptr<QFile> stream);
    void setIsSending(bool isSending) { m_isSending = isSending; }
    quint64 bufferOffset() const { return m_bufferOffset; }
    void setBufferOffset(quint64 offset) { m_bufferOffset = offset; }
    quint64 bufferLimit() const { return m_bufferLimit; }
    void setBufferLimit(quint64 limit) { m_bufferLimit = limit; }
    quint8 *buffer() { return m_buffer.data(); }
    void setBuffer(const QByteArray &bytes);

    // The paths Tarvok was started with (main sets them before the launch); none: empty every
    // trash.
    static void setLaunchPaths(const QStringList &paths);
    static QStringList launchPaths();
    // Started where no display can be reached: the alert's text goes to the log instead.
    static void setHeadless(bool headless);

    // The progress texts of the uploads of this run, in order, and the status the last one stopped
    // with (null: none, or it ended well); nothing shows them.
    QStringList statusHistory() const { return m_statusHistory; }
    std::optional<QString> stopStatus() const { return m_stopStatus; }

public Q_SLOTS:
    void OpenCrashFile(QObject *sender);
    void DonotSendCrasheFile(QObject *sender);
    void SendCrashFile(QObject *sender);

public:
    bool bReceiveMessage = false;
    bool bFindCrashReporter = false;
    std::unique_ptr<QTimer> checkTimer; // never scheduled
    QObject *checkUpDist = nullptr; // never used
    QWidget *SendWindow = nullptr;
    QAbstractButton *sendButton = nullptr;
    QStringList tableArray;

private:
    void emptyEveryTrash(quint64 *leftOver);
    void removeGivenEntries(const QStringList &paths, quint64 *leftOver);
    void showLeftOverAlert();

    QWidget *m_window = nullptr;
    bool m_isSending = false;
    mutable std::mutex m_streamLock;
    std::shared_ptr<platform::FtpWriteStream> m_networkStream;
    std::shared_ptr<QFile> m_fileStream;
    std::array<quint8, kSendBufferSize> m_buffer {};
    quint64 m_bufferOffset = 0;
    quint64 m_bufferLimit = 0;
    QStringList m_statusHistory;
    std::optional<QString> m_stopStatus;
};

// The alert that tells how much is left after emptying: its message, the one button " Ok " and the
// address of the maker's guide page on the server-host setting's host.
platform::Alert leftOverAlert();

// Registers Tarvok's own classes with the interface loader; main() calls it before the runner.
void registerTarvokInterfaceClasses();
