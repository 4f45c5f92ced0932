#include "app/PPopoverviewConterller.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>

#include "app/WKLeftTipButton.h"
#include "desktop/DesktopSearch.h"
#include "platform/NotificationCenter.h"
#include "platform/SizeText.h"
#include "platform/TableView.h"

PPopoverviewConterller::PPopoverviewConterller()
    : platform::ViewController(QStringLiteral("PopoView"))
    , m_searchTickets(std::make_unique<DesktopSearchTickets>())
{
    tableArray = std::make_shared<JXFileNodeList>();
    filterArray = std::make_shared<JXFileNodeList>();
    backupArray = std::make_shared<JXFileNodeList>();
    nc = &platform::NotificationCenter::defaultCenter();
    using Handler = void (PPopoverviewConterller::*)(const platform::Notification &);
    const std::pair<const char *, Handler> observed[] = {
        { "WKRejectButtonMouseEnter", &PPopoverviewConterller::WKRejectButtonMouseEnteredHandle },
        { "WKRejectButtonMouseExited", &PPopoverviewConterller::WKRejectButtonMouseExitedHandle },
        { "WKRejectButtonMouseDown", &PPopoverviewConterller::WKRejectButtonMouseDownHandle },
        { "PBypeButtonMouseEntered", &PPopoverviewConterller::PBypeButtonMouseEnteredHandle },
        { "PBypeButtonMouseExited", &PPopoverviewConterller::PBypeButtonMouseExitedHandle },
        { "PBypeButtonMouseDown", &PPopoverviewConterller::PBypeButtonMouseDownHandle },
    };
    for (const auto &[name, handler] : observed) {
        nc->addObserver(this, QLatin1String(name),
            [this, handler](const platform::Notification &n) { (this->*handler)(n); });
    }
}

PPopoverviewConterller::~PPopoverviewConterller()
{
    // The program keeps its controller for the whole run; tests make several in turn.
    nc->removeObserver(this);
}

void PPopoverviewConterller::connectOutlets(const platform::InterfaceFile &file)
{
    if (file.name() != nibName())
        return;
    // Desktop list.
    theScrollView = file.outlet<QAbstractScrollArea>(QStringLiteral("theScrollView"));
    theTableView = file.outlet<platform::TableView>(QStringLiteral("theTableView"));
    thepBtn = file.outlet<QComboBox>(QStringLiteral("thepBtn"));
    allBtn = file.outlet<JXTypeButton>(QStringLiteral("allBtn"));
    imageBtn = file.outlet<JXTypeButton>(QStringLiteral("imageBtn"));
    docuBtn = file.outlet<JXTypeButton>(QStringLiteral("docuBtn"));
    folderBtn = file.outlet<JXTypeButton>(QStringLiteral("folderBtn"));
    zipBtn = file.outlet<JXTypeButton>(QStringLiteral("zipBtn"));
    otherBtn = file.outlet<JXTypeButton>(QStringLiteral("otherBtn"));
    tidyBtn = file.outlet<JXTypeButton>(QStringLiteral("tidyBtn"));
    refreshBtn = file.outlet<JXTypeButton>(QStringLiteral("refreshBtn"));
    setBtn = file.outlet<JXTypeButton>(QStringLiteral("setBtn"));
    setMenu = file.outlet<QMenu>(QStringLiteral("setMenu"));
    thesearchField = file.outlet<QLineEdit>(QStringLiteral("thesearchField"));

    // Automatic-emptying settings and start at login.
    cleanTimeCheckBtn = file.outlet<QAbstractButton>(QStringLiteral("cleanTimeCheckBtn"));
    cleanStorageCheckBtn = file.outlet<QAbstractButton>(QStringLiteral("cleanStorageCheckBtn"));
    autoLunchBtn = file.outlet<QAbstractButton>(QStringLiteral("autoLunchBtn"));
    theTimeBtn = file.outlet<QComboBox>(QStringLiteral("theTimeBtn"));
    storageSlider = file.outlet<QSlider>(QStringLiteral("storageSlider"));
    storagelab = file.outlet<QLabel>(QStringLiteral("storagelab"));
    lastCleanupInfolab = file.outlet<QLabel>(QStringLiteral("lastCleanupInfolab"));
    lastCleanupSizelab = file.outlet<QLabel>(QStringLiteral("lastCleanupSizelab"));
    lastCleanupDatelab = file.outlet<QLabel>(QStringLiteral("lastCleanupDatelab"));
    showwarningCheckBtn = file.outlet<QAbstractButton>(QStringLiteral("showwarningCheckBtn"));

    connectDesktopList(file);
}

void PPopoverviewConterller::viewDidLoad()
{
    if (thepBtn) {
        thepBtn->clear();
        thepBtn->addItems({ QStringLiteral("All Content"), QStringLiteral("Folders"),
            QStringLiteral("Pictures"), QStringLiteral("Documents"), QStringLiteral("Videos"),
            QStringLiteral("Audios"), QStringLiteral("Other") });
    }
    setUpPanel();
}

void PPopoverviewConterller::awakeFromNib()
{
    setUpPanel();
}

void PPopoverviewConterller::setUpPanel()
{
    if (theTimeBtn) {
        theTimeBtn->clear();
        theTimeBtn->addItems({ QStringLiteral("Daily"), QStringLiteral("3 Days"),
            QStringLiteral("Every Week"), QStringLiteral("Two Weeks"), QStringLiteral("Monthly"),
            QStringLiteral("Two Months") });
        theTimeBtn->setCurrentText(QStringLiteral("Monthly"));
    }
    for (QLabel *label : { lastCleanupInfolab, lastCleanupSizelab, lastCleanupDatelab }) {
        if (label)
            label->hide();
    }
    readConfigfileInfo();
}

QString PPopoverviewConterller::size_to_unit_out_buffer(quint64 size, char *buffer)
{
    return QString::fromLatin1(platform::writeSizeText(size, 1, buffer));
}

char *PPopoverviewConterller::class_size_to_unit_out_buffer(quint64 size, char *buffer)
{
    return platform::writeSizeText(size, 1, buffer);
}
