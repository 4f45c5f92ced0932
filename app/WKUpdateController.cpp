#include "app/WKUpdateController.h"

#include <QLabel>

#include "app/AppDelegate.h"
#include "app/ServerHost.h"
#include "app/VersionComparison.h"
#include "platform/Bundle.h"
#include "platform/ImageView.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "platform/TextField.h"
#include "platform/Window.h"
#include "platform/Workspace.h"

namespace {

// A value of the list that is a string; anything else counts as none.
QString stringValue(const QVariantMap &list, const char *key)
{
    const QVariant value = list.value(QLatin1String(key));
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

void showCentred(QWidget *window)
{
    if (!window)
        return;
    platform::center(window);
    platform::orderFront(window);
}

} // namespace

WKUpdateController::WKUpdateController()
    : platform::ViewController(QStringLiteral("UpdateWindow"))
{ }

WKUpdateController::~WKUpdateController()
{
    connect.reset(); // cancels a check that is still running
}

void WKUpdateController::connectOutlets(const platform::InterfaceFile &file)
{
    if (file.name() != nibName())
        return;
    m_window = file.outlet<QWidget>(QStringLiteral("window"));
    noUpdateWindow = file.outlet<QWidget>(QStringLiteral("noUpdateWindow"));
    noUpdateText = file.outlet<QLabel>(QStringLiteral("noUpdateText"));
    bottomImageView = file.outlet<platform::ImageView>(QStringLiteral("bottomImageView"));
    newversionlab = file.outlet<QLabel>(QStringLiteral("newversionlab"));
    currentversionlab = file.outlet<QLabel>(QStringLiteral("currentversionlab"));
    whatsnewContentView = file.outlet<platform::TextField>(QStringLiteral("whatsnewContentView"));
}

void WKUpdateController::awakeFromNib()
{
    if (!bottomImageView)
        return;
    bottomImageView->setImageScaling(platform::ImageView::ScaleAxesIndependently);
    bottomImageView->setImage(platform::imageNamed(QStringLiteral("mainBottomImage.png")));
}

QWidget *WKUpdateController::window()
{
    loadInterfaceIfNeeded();
    return m_window;
}

void WKUpdateController::loadWindow()
{
    loadInterfaceIfNeeded();
}

void WKUpdateController::hidUpdateWindow()
{
    currentVersion = platform::Bundle::main()
                         .objectForInfoDictionaryKey(QStringLiteral("CFBundleVersion"))
                         .toString();
    platform::orderOut(window());
}

void WKUpdateController::checkServerVersion()
{
    releaseConnection();
    platform::URLRequest request;
    request.url = platform::makerServerURL(QStringLiteral("/product/DovrelVersion.plist"));
    request.timeoutInterval = requestTimeout;
    connect = platform::URLConnection::connectionWithRequest(request, this);
    if (connect)
        receivedData = QByteArray();
}

void WKUpdateController::connection_didReceiveResponse(
    platform::URLConnection *connection, const platform::URLResponse &response)
{
    Q_UNUSED(connection);
    Q_UNUSED(response);
    receivedData.clear();
}

void WKUpdateController::connection_didReceiveData(
    platform::URLConnection *connection, const QByteArray &data)
{
    if (receivedData.size() + data.size() > kMaximumListSize) {
        const QString url = connection->url().toString();
        releaseConnection();
        checkFailed(QStringLiteral("The version list is too large."), url);
        return;
    }
    receivedData.append(data);
}

void WKUpdateController::connectionDidFinishLoading(platform::URLConnection *connection)
{
    Q_UNUSED(connection);
    const QVariant list = platform::parsePropertyList(receivedData);
    if (list.typeId() == QMetaType::QVariantMap) {
        lastestVersion = stringValue(list.toMap(), "lastestVersion");
        whatsnewString = stringValue(list.toMap(), "WhatsNew");
    } else {
        lastestVersion = QString();
        whatsnewString = QString();
    }

    if (CompareOneString_withTwoString(lastestVersion, currentVersion)) {
        if (newversionlab)
            newversionlab->setText(QStringLiteral("Dovrel %1 is available.").arg(lastestVersion));
        if (currentversionlab)
            currentversionlab->setText(
                QStringLiteral("You are using %1 version. Would you like to download it now?")
                    .arg(currentVersion));
        if (whatsnewContentView) {
            QString text = whatsnewString;
            whatsnewContentView->setStringValue(text.replace(QLatin1Char('*'), QLatin1Char('\r')));
        }
        showCentred(window());
    } else if (checkUpdate) {
        showNoUpdateWindow(QStringLiteral("You are using the latest version of Dovrel."));
    }
    releaseConnection();
}

void WKUpdateController::connection_didFailWithError(
    platform::URLConnection *connection, const platform::URLError &error)
{
    Q_UNUSED(connection);
    releaseConnection();
    checkFailed(error.localizedDescription, error.failingURLString);
}

void WKUpdateController::checkFailed(const QString &reason, const QString &failingURL)
{
    platform::log(QStringLiteral("Connection failed! Error - %1 %2").arg(reason, failingURL));
    if (checkUpdate)
        showNoUpdateWindow(QStringLiteral("Dovrel could not check for updates. %1").arg(reason));
}

void WKUpdateController::showNoUpdateWindow(const QString &text)
{
    if (noUpdateText)
        noUpdateText->setText(text);
    // Hidden, it takes the size of what it says now.
    if (noUpdateWindow && !noUpdateWindow->isVisible())
        noUpdateWindow->adjustSize();
    showCentred(noUpdateWindow);
}

bool WKUpdateController::CompareOneString_withTwoString(const QString &one, const QString &two)
{
    return isNewerVersion(one, two);
}

void WKUpdateController::ClickNotNowAction(QObject *sender)
{
    Q_UNUSED(sender);
    platform::orderOut(window());
}

void WKUpdateController::ClickGoDownloadAction(QObject *sender)
{
    Q_UNUSED(sender);
    platform::Workspace::shared().openURL(productPageURL());
}

void WKUpdateController::ClickOkAction(QObject *sender)
{
    Q_UNUSED(sender);
    platform::orderOut(noUpdateWindow);
}

void WKUpdateController::releaseConnection()
{
    // The connection may be the one calling: it goes once the call has returned.
    if (connect) {
        connect->cancel();
        connect.release()->deleteLater();
    }
    receivedData = QByteArray();
}

void AppDelegate::CheckforUpdateAction(QObject *sender)
{
    Q_UNUSED(sender);
    if (!updateController)
        return;
    updateController->checkUpdate = true;
    updateController->checkServerVersion();
}
