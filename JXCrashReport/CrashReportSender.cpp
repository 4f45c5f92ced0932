#include <QAbstractButton>
#include <QPushButton>
#include <QDateTime>
#include <QDirIterator>
#include <QFileInfo>
#include <QTimeZone>
#include <QWidget>

#include "JXCrashReport/AppDelegate.h"
#include "JXCrashReport/CrashReports.h"
#include "JXCrashReport/NetworkManager.h"
#include "platform/Defaults.h"
#include "platform/FileManager.h"
#include "platform/Log.h"
#include "platform/Window.h"
#include "platform/Workspace.h"

void AppDelegate::checkTimer_Hanld(QObject *timer)
{
    Q_UNUSED(timer);
    if (checkTheApplicationIsRun())
        return;
    if (bReceiveMessage)
        return;
    if (!checkTheReportFileisExsit())
        return;
    bReceiveMessage = true;
    platform::makeKeyAndOrderFront(SendWindow);
    platform::center(SendWindow);
    if (auto *button = sendButton) {
        button->setFocus(Qt::OtherFocusReason);
        if (auto *push = qobject_cast<QPushButton *>(button))
            push->setDefault(true);
    }
    platform::runModalForWindow(SendWindow);
}

bool AppDelegate::checkTheApplicationIsRun()
{
    const QStringList running = platform::Workspace::shared().runningApplicationBundleIdentifiers();
    if (running.contains(QLatin1String(kWatchedProductIdentifier)))
        return true;
    // The log line this check has always written; kept as it is, as are the search's below.
    platform::log(QStringLiteral("crashReporter......"));
    return false;
}

bool AppDelegate::checkTheReportFileisExsit()
{
    const QString crashDirpath = crashReportFolder();
    platform::log(QStringLiteral("crashDirpath====%1").arg(crashDirpath));
    bFindCrashReporter = false;
    for (const QString &relative : crashReportsBelow(crashDirpath)) {
        tableArray.append(QStringLiteral("%1/%2").arg(crashDirpath, relative));
        bFindCrashReporter = true;
    }
    platform::log(QStringLiteral("bFindCrashReporter====%1").arg(int(bFindCrashReporter)));
    return bFindCrashReporter;
}

QString AppDelegate::getCrashFileFullPath()
{
    if (tableArray.isEmpty())
        return {};
    std::vector<QDateTime> dates;
    dates.reserve(size_t(tableArray.size()));
    for (const QString &path : tableArray)
        dates.push_back(creationDate(path));
    return tableArray.at(qsizetype(newestReportIndex(dates)));
}

void AppDelegate::OpenCrashFile(QObject *sender)
{
    Q_UNUSED(sender);
    // The system's log viewer is whatever opens the report here.
    const QString path = getCrashFileFullPath();
    if (!path.isEmpty())
        platform::Workspace::shared().openFile(path);
}

void AppDelegate::DonotSendCrasheFile(QObject *sender)
{
    Q_UNUSED(sender);
    platform::orderOut(SendWindow);
    platform::stopModal();
    platform::Application::shared().terminate(this);
}

void AppDelegate::SendCrashFile(QObject *sender)
{
    Q_UNUSED(sender);
    startSend(getCrashFileFullPath());
    platform::orderOut(SendWindow);
    platform::stopModal();
}

bool AppDelegate::isSending() const
{
    return networkStream() != nullptr;
}

void AppDelegate::startSend(const QString &filePath)
{
    if (fileStream() || networkStream())
        return;
    if (filePath.isEmpty())
        return;
    if (!platform::FileManager::defaultManager().fileExistsAtPath(filePath))
        return;

    const platform::Defaults &defaults = platform::Defaults::standard();
    const QString server = defaults.stringForKey(QLatin1String(kCrashReportServerKey));
    const QUrl folderURL
        = NetworkManager::sharedInstance()->smartURLForString(crashReportFolderAddress(server));
    const QUrl fileURL = urlByAppendingFileName(
        folderURL, filePath.mid(filePath.lastIndexOf(QLatin1Char('/')) + 1));
    if (folderURL.isEmpty() || fileURL.isEmpty()) {
        platform::log(QStringLiteral("Invalid URL"));
        return;
    }

    // Only a regular file is opened: a special file of that name would block the read.
    std::shared_ptr<QFile> file
        = platform::FileManager::defaultManager().openRegularFileForReading(filePath);
    if (!file)
        return;
    setFileStream(file);

    auto stream = platform::FtpWriteStream::createWithFTPURL(fileURL);
    if (!stream) {
        stopSendWithStatus(QStringLiteral("Stream open error"));
        return;
    }
    stream->setUserName(defaults.stringForKey(QLatin1String(kCrashReportUserKey)));
    stream->setPassword(defaults.stringForKey(QLatin1String(kCrashReportPasswordKey)));
    setNetworkStream(stream);
    stream->setDelegate(this);
    stream->scheduleInCurrentRunLoop();
    stream->open();
    sendDidStart();
}

void AppDelegate::updateStatus(const QString &statusString)
{
    m_statusHistory.append(statusString);
}

void AppDelegate::sendDidStopWithStatus(const QString &statusString)
{
    m_stopStatus = statusString;
    NetworkManager::sharedInstance()->didStopNetworkOperation();
    platform::Application::shared().terminate(this);
}

void AppDelegate::stopSendWithStatus(const QString &statusString)
{
    if (auto stream = networkStream()) {
        stream->removeFromCurrentRunLoop();
        stream->setDelegate(nullptr);
        stream->close();
        setNetworkStream(nullptr);
    }
    if (auto file = fileStream()) {
        file->close();
        setFileStream(nullptr);
    }
    sendDidStopWithStatus(statusString);
}

void AppDelegate::stream_handleEvent(platform::FtpWriteStream *stream, platform::StreamEvent event)
{
    const auto current = networkStream();
    if (!current || stream != current.get())
        return;
    switch (event) {
    case platform::StreamEvent::OpenCompleted:
        updateStatus(QStringLiteral("Opened connection"));
        break;
    case platform::StreamEvent::HasSpaceAvailable: {
        updateStatus(QStringLiteral("Sending"));
        if (m_bufferOffset == m_bufferLimit) {
            const auto file = fileStream();
            const qint64 read = file
                ? file->read(reinterpret_cast<char *>(m_buffer.data()), qint64(kSendBufferSize))
                : -1;
            if (read == -1) {
                stopSendWithStatus(QStringLiteral("File read error"));
                return;
            }
            if (read == 0) {
                stopSendWithStatus(QString());
                return;
            }
            m_bufferOffset = 0;
            m_bufferLimit = quint64(read);
        }
        if (m_bufferOffset != m_bufferLimit) {
            const qint64 written
                = current->write(reinterpret_cast<const char *>(m_buffer.data()) + m_bufferOffset,
                    qint64(m_bufferLimit - m_bufferOffset));
            if (written == -1) {
                stopSendWithStatus(QStringLiteral("Network write error"));
                return;
            }
            m_bufferOffset += quint64(written);
        }
        break;
    }
    case platform::StreamEvent::ErrorOccurred:
        stopSendWithStatus(QStringLiteral("Stream open error"));
        break;
    default:
        break;
    }
}

void AppDelegate::sendDidStart()
{
    NetworkManager::sharedInstance()->didStartNetworkOperation();
}
