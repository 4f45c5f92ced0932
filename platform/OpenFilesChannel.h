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
// the Mac's open-documents request does. The channel is a local socket only its user can reach, in
// $XDG_RUNTIME_DIR when set, else in the temporary folder with the user id in its name; each side
// checks that the other runs as the same user. Paths cross it as their bytes.
QString openFilesChannelName(const QString &bundleIdentifier);

// True when an instance of this user took the paths (an empty list just brings it to the front).
bool handOpenFilesToRunningInstance(const QString &channel, const QStringList &paths);

// Listens on the channel while it lives; each request is a second start of the program, which
// reaches the application's reopen on the main thread with the paths handed over.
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
