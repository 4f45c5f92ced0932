#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

#include "platform/URLConnection.h"
#include "platform/ViewController.h"

class QLabel;

namespace platform {
class ImageView;
class TextField;
}

// The update check and its two windows (interface file "UpdateWindow"): at launch, and when the
// user asks from the menu, the maker's version list is fetched; a newer version shows the update
// window, and a check the user asked for that finds none shows noUpdateWindow. Once the user has
// asked, a check that fails (no connection, a time-out, a list too large) says so with its reason
// in noUpdateWindow too; a launch check that fails is only logged. One check runs at a time: a
// second one cancels the first.
class WKUpdateController : public platform::ViewController, public platform::URLConnectionDelegate
{
    Q_OBJECT
public:
    WKUpdateController(); // init
    ~WKUpdateController() override;

    void connectOutlets(const platform::InterfaceFile &file) override;
    void awakeFromNib() override;

    QWidget *window(); // the update window
    void loadWindow();
    void hidUpdateWindow();
    void checkServerVersion();

    void connection_didReceiveResponse(
        platform::URLConnection *connection, const platform::URLResponse &response) override;
    void connection_didReceiveData(
        platform::URLConnection *connection, const QByteArray &data) override;
    void connectionDidFinishLoading(platform::URLConnection *connection) override;
    void connection_didFailWithError(
        platform::URLConnection *connection, const platform::URLError &error) override;

    // YES exactly when the first version is newer than the second.
    static bool CompareOneString_withTwoString(const QString &one, const QString &two);

    // The largest version list that is read; a longer body fails the check.
    static constexpr qsizetype kMaximumListSize = 1 << 20;
    // How long a check waits for the maker's server, in seconds: the platform's default.
    double requestTimeout = 60.0;

public Q_SLOTS:
    void ClickNotNowAction(QObject *sender);
    void ClickGoDownloadAction(QObject *sender);
    void ClickOkAction(QObject *sender);

public:
    QWidget *noUpdateWindow = nullptr;
    QLabel *noUpdateText = nullptr; // what noUpdateWindow says
    platform::ImageView *bottomImageView = nullptr;
    QString currentVersion;
    QString lastestVersion;
    QString whatsnewString;
    bool checkUpdate = false;
    QLabel *newversionlab = nullptr;
    QLabel *currentversionlab = nullptr;
    platform::TextField *whatsnewContentView = nullptr;
    std::unique_ptr<platform::URLConnection> connect;
    QByteArray receivedData;

private:
    void releaseConnection();
    // A check that ended without a list: logged, and shown when the user asked for it.
    void checkFailed(const QString &reason, const QString &failingURL);
    void showNoUpdateWindow(const QString &text);

    QWidget *m_window = nullptr;
};
