#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QLocalServer;
class QLocalSocket;

namespace platform {

// How a second start of a program that runs once per user (Info.plist's
// LSMultipleInstancesProhibited) hands the files it was given to the instance already running, as
// the Mac's open-documents request does. The channel is a local socket
// <folder>/<bundle identifier>.openfiles in a folder only its user can reach
// (privateChannelFolder); each side checks that the other runs as the same user. Paths cross it as
// their bytes. Empty when no such folder can be had: the program then runs without looking for
// another instance.
QString openFilesChannelName(const QString &bundleIdentifier);

// The folder of the channel: $XDG_RUNTIME_DIR when it is a real folder of this user's own with
// mode 0700; else, in the temporary folder (when others cannot replace what lies in it, as in a
// sticky /tmp), <bundle identifier>-<uid>, made with mode 0700 when missing. A folder of that name
// that is no real folder, is another user's or is open to others is passed over for the next of
// <bundle identifier>-<uid>.1, .2 and on, which both starts walk alike. Empty (and logged) when
// none can be had.
QString privateChannelFolder(const QString &bundleIdentifier);

// True when an instance of this user took the paths (an empty list just brings it to the front).
bool handOpenFilesToRunningInstance(const QString &channel, const QStringList &paths);

// Listens on the channel while it lives; each request is a second start of the program, which
// reaches the application's reopen on the main thread with the paths handed over. A socket left at
// the channel's place that nobody answers on (an instance that ended without removing it) is
// replaced. The socket is removed when the listener goes or the application's event loop ends.
class OpenFilesListener : public QObject
{
    Q_OBJECT
public:
    explicit OpenFilesListener(const QString &channel, QObject *parent = nullptr);
    ~OpenFilesListener() override;

    bool isListening() const;

private:
    void accept();
    void readFrom(QLocalSocket *socket);

    QLocalServer *m_server = nullptr;
};

// The paths among a program's arguments (argv[1..]), read as their bytes: options (beginning with
// "-") are left out, and a relative path is taken from the current folder.
QStringList openFilesFromArguments(int argc, char **argv);

} // namespace platform
