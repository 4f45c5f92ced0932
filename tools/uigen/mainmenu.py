# Writes resources/Dovrel/ui/*.ui: python3 tools/uigen/mainmenu.py resources/Dovrel/ui/MainMenu.ui
import os, sys; sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ui import *
out = sys.argv[1]

def label(name, text, **p): return W('QLabel', name, dict(text=text, **p))
def button(name, text, act=None, cls='QPushButton', **p):
    d = dict(text=text, **p)
    if act: d['action'] = act
    return W(cls, name, d)
def img(name, h=None):
    d = {}
    if h:
        d['minimumSize'] = ('size', 0, h)
        d['maximumSize'] = ('size', 16777215, h)
    return W('ImageView', name, d)

main = W('QWidget', 'window', {'windowTitle': 'Dovrel', 'minimumSize': ('size', 760, 480)}, layout='hbox', children=[
    W('QWidget', 'leftPane', {'maximumSize': ('size', 200, 16777215)}, children=[
        img('leftView', 56),
        button('trashSourceBtn', 'Trash', 'CheckTrashSourceAction:'),
        button('currentDesktopBtn', 'Desktop', cls='JXLeftButton'),
        button('pictureBtn', 'Pictures', cls='JXLeftButton'),
        button('documentBtn', 'Documents', cls='JXLeftButton'),
        button('archiveBtn', 'Archives', cls='JXLeftButton'),
        button('folerBtn', 'Folders', cls='JXLeftButton'),
        button('otherBtn', 'Others', cls='JXLeftButton'),
        button('tidybutton', 'Storage Location', cls='WKLeftTipButton'),
        label('StorePathlab', ''),
        Spacer('leftStretch'),
    ]),
    W('QWidget', 'centerPane', children=[
        label('centerTitle', 'Desktop'),
        W('QListView', 'theBroswerView'),
    ]),
    # The cookie pane: the source buttons above the two views that rightView swaps (the start view
    # until the first read, then the cookie table).
    W('QWidget', 'cookiePane', {'minimumSize': ('size', 420, 0)}, children=[
        W('QWidget', 'cookieSourceBar', layout='hbox', children=[
            button('safariCookieBtn', 'Safari', cls='WKLeftTipButton', imageName='Safaricookienom.png'),
            button('chromeCookieBtn', 'Chrome', cls='WKLeftTipButton', imageName='chromecookienom.png'),
            button('firefoxCookieBtn', 'Firefox', cls='WKLeftTipButton', imageName='firefoxcookienom.png'),
            button('openCookieBtn', 'Open File', cls='WKLeftTipButton', imageName='opencookienom.png'),
            button('newCookieBtn', 'Opened File', cls='WKLeftTipButton', imageName='newcookienom.png'),
            W('ProgressIndicator', 'theProgressor', {'maximumSize': ('size', 80, 16777215)}),
        ]),
        W('QWidget', 'rightView', layout=None, children=[
            W('QWidget', 'openView', children=[
                img('opeImageView', 20),
                label('cookieTitle', 'Cookies'),
                label('cookieHint', 'Choose a browser, or open a cookie file.'),
                Spacer('openStretch'),
            ]),
            W('QWidget', 'theConentView', children=[
                img('tableHeadImageView', 20),
                W('TableView', 'dataTableView', {
                    'columns': ['fileHost', 'fileName', 'filePath', 'fileValue', 'secureValue', 'expiredDate'],
                    'columnTitles': ['Host', 'Name', 'Path', 'Value', 'Secure', 'Expiry'],
                    'columnWidths': ['160', '120', '80', '200', '60', '130']}),
                W('QWidget', 'cookieActionBar', layout='hbox', children=[
                    Spacer('cookieActionStretch', horizontal=True),
                    button('exportCookieBtn', 'Export', 'ActExportCookieData:'),
                    button('removeCookieBtn', 'Clear', 'ActRemoveCookieData:'),
                ]),
                img('groudImageView', 20),
            ]),
        ]),
    ]),
])

trash = W('QWidget', 'theTrashInfoWindow', {'windowTitle': 'Trash', 'minimumSize': ('size', 820, 480)}, children=[
    img('thegroundImageView', 8),
    W('QWidget', 'trashToolbar', layout='hbox', children=[
        button('backBtn', 'Back', 'clickBackViewAction:'),
        W('ProgressIndicator', 'theIndProcesser', {'maximumSize': ('size', 120, 16777215)}),
        label('trashStoragelab', 'Trash Storage - - 0.00bytes'),
        button('eraseFilesBtn', 'Erase Files...', 'StartSafeDeleteFileAction:'),
    ]),
    W('TableView', 'theTableView', {
        'columns': ['Name', 'Size', 'Permisson', 'Path', 'Date'],
        'columnTitles': ['Name', 'Size', 'Permisson', 'Path', 'Date'],
        'columnWidths': ['220', '90', '120', '300', '160']}),
])

confirm = W('QWidget', 'theConfirmWindow', {'windowTitle': 'Protected Items'}, children=[
    img('protectGroundView', 8),
    W('TableView', 'protectTableView', {'columns': ['Name'], 'columnTitles': ['Name']}),
    W('QCheckBox', 'selectAllProtectBtn', {'text': 'Select All'}),
])

about = W('QWidget', 'aboutWindow', {'windowTitle': 'About Dovrel', 'minimumSize': ('size', 320, 0)}, children=[
    label('aboutTitle', '<b>Dovrel</b>', alignment=('enum', 'Qt::AlignCenter')),
    label('aboutText', 'Lists, puts back and empties your Trash, tidies your Desktop and shows your cookies.',
          wordWrap=True, alignment=('enum', 'Qt::AlignCenter')),
])
prefs = W('QWidget', 'perfereceWindow', {'windowTitle': 'Preferences'}, children=[
    W('QCheckBox', 'autoLunchBtn', {'text': 'Start Dovrel at login', 'action': 'ClickPelloryOnLogin:'}),
    W('QCheckBox', 'autoCleanupSelectBtn', {'text': 'Follow the dark appearance'}),
    button('hideDockBtn', 'Hide Dock Icon', 'HideAppIConDockAction:'),
])
senvik = W('QWidget', 'senvikWindow', {'windowTitle': 'Automatic Emptying'})
protect = W('QWidget', 'deleteProtectWindow', {'windowTitle': 'Delete Protection'})
guide = W('WKCustomeWindow', 'guideWindow', {'windowTitle': 'Welcome to Dovrel', 'minimumSize': ('size', 380, 0)}, children=[
    label('guideTitle', '<b>Welcome to Dovrel</b>'),
    label('guideText', 'Dovrel lists your Trash, puts items back and empties it for you. '
          'Its menu waits in the system tray, or in the menu bar of its main window where the desktop has no tray. '
          'Quick Settings there holds the automatic emptying.', wordWrap=True),
    button('gotitbutton', 'Got it', cls='WKLeftTipButton'),
])
fulldisk = W('WKCustomeWindow', 'fulldiskWindow', {'windowTitle': 'Full Disk Access', 'minimumSize': ('size', 380, 0)}, children=[
    label('fulldiskTitle', '<b>Full Disk Access</b>'),
    label('fulldiskText', 'Dovrel needs Full Disk Access to read the Trash.', wordWrap=True),
    button('diskOkbutton', 'OK', cls='WKLeftTipButton'),
])
connect = W('QWidget', 'connectWindow', {'windowTitle': 'Connect'}, layout=None, children=[
    W('QWidget', 'connectView', children=[
        img('connectImageView', 20), img('connectWhiteImageView', 20),
        button('connectBtn', 'Connect', cls='WKLeftTipButton', imageName='connectnombtn.png'),
    ]),
    W('QWidget', 'startTidyView', children=[
        img('startTidyImageView', 20), img('tidyImageView', 20),
    ]),
])
status = W('QMenu', 'baMenu', {'title': 'Dovrel'}, actions=[
    'actionShowTrash', 'actionStatusPopover', 'separator', 'actionPreferences', 'actionCheckUpdate', 'actionHelp',
    'actionAbout', 'separator', 'actionHideDock', 'actionQuit'])
rowmenu = W('QMenu', 'trashRowMenu', {'title': 'Trash Item'}, actions=['actionOpen', 'actionReveal',
            'actionPutBack', 'actionDelete', 'actionSecureErase'])

root = W('QWidget', 'MainMenu', {
    'container': True,
    'objects': ['AppDelegate', 'PPopoverviewConterller thePopViewController',
                'PPopoverWindowConterller protectViewController',
                'WKFileInfoPopViewController fileInfoViewController',
                'WKUpdateController updateController',
                'QDViewController ViewArrayController', 'QDViewController protectTabController',
                'QDTrashController trashController',
                'CookieTableController dataController']},
    layout=None, children=[main, trash, confirm, about, prefs, senvik, protect, guide, fulldisk, connect, status, rowmenu])

acts = [action('actionShowTrash', 'Show Trash', 'CheckTrashSourceAction:'),
        action('actionStatusPopover', 'Quick Settings...', 'ClickStateBanner:'),
        action('actionPreferences', 'Preferences...', 'ClickShowPereferenceWindow:'),
        action('actionCheckUpdate', 'Check for Updates...', 'CheckforUpdateAction:'),
        action('actionHelp', 'Dovrel Help', 'ClickHelp:'),
        action('actionAbout', 'About Dovrel', 'ActAboutAction:'),
        action('actionHideDock', 'Hide Dock Icon', 'HideAppIConDockAction:'),
        action('actionQuit', 'Quit Dovrel', 'QuiteAppAction:'),
        action('actionOpen', 'Open', 'OpenMenuAction:'),
        action('actionReveal', 'Show in Finder', 'ShowinFinderAction:'),
        action('actionPutBack', 'Put Back', 'PutBackAction:'),
        action('actionDelete', 'Delete', 'DeleteTrashItemAction:'),
        action('actionSecureErase', 'Secure Erase', 'SafeDeleteItemAction:')]
open(out, 'w').write(document(root, acts))

def simple(name, root):
    open(out.replace('MainMenu', name), 'w').write(document(root))
# PopoView: the desktop list above, the automatic-emptying settings and the start-at-login box below.
popo_desktop_list = [
]
popo_settings = [
    W('QCheckBox', 'cleanTimeCheckBtn', {'text': 'Empty the Trash automatically', 'action': 'CheckSenvikTimeAction:'}),
    W('QComboBox', 'theTimeBtn', {'action': 'ChangeTheTrashTime:'}),
    W('QCheckBox', 'cleanStorageCheckBtn', {'text': 'Empty the Trash when it grows larger than', 'action': 'CheckTheStorageAction:'}),
    W('QWidget', 'storageRow', layout='hbox', children=[
        W('QSlider', 'storageSlider', {'orientation': ('enum', 'Qt::Horizontal'), 'minimum': 0, 'maximum': 100,
                                       'action': 'TragTheStorageAction:'}),
        label('storagelab', '100MB', minimumSize=('size', 64, 0)),
    ]),
    W('QCheckBox', 'showwarningCheckBtn', {'text': 'Warn me before emptying the Trash', 'action': 'CheckShowWarningAction:'}),
    W('QCheckBox', 'autoLunchBtn', {'text': 'Start Dovrel at login', 'action': 'ClickSenvikOnLogin:'}),
    W('QWidget', 'lastCleanupRow', layout='hbox', children=[
        label('lastCleanupInfolab', 'Last emptied:'), label('lastCleanupSizelab', ''), label('lastCleanupDatelab', ''),
        Spacer('lastCleanupStretch', horizontal=True),
    ]),
]
simple('PopoView', W('QWidget', 'PopoView', {'minimumSize': ('size', 340, 0)}, children=
    ([W('QWidget', 'desktopListPane', children=popo_desktop_list)] if popo_desktop_list else [])
    + [W('QWidget', 'settingsPane', children=popo_settings)]))
simple('PopWindowController', W('QWidget', 'PopWindowController', {}, children=[label('protectTitle', 'Protected extensions and folders')]))
simple('FileView', W('QWidget', 'FileView', {}, children=[label('fileInfoTitle', '')]))
update = W('QWidget', 'window', {'windowTitle': 'Software Update', 'minimumSize': ('size', 420, 0)}, children=[
    label('newversionlab', '', wordWrap=True),
    label('currentversionlab', '', wordWrap=True),
    W('TextField', 'whatsnewContentView', dict(wordWrap=True, minimumSize=('size', 0, 80),
          alignment=('enum', 'Qt::AlignLeft|Qt::AlignTop'))),
    W('QWidget', 'updateButtons', layout='hbox', children=[
        Spacer('updateButtonsStretch', horizontal=True),
        button('notNowBtn', 'Not Now', 'ClickNotNowAction:'),
        button('downloadBtn', 'Download', 'ClickGoDownloadAction:'),
    ]),
    img('bottomImageView', 12),
])
noupdate = W('QWidget', 'noUpdateWindow', {'windowTitle': 'Software Update', 'minimumSize': ('size', 320, 0)}, children=[
    label('noUpdateText', 'You are using the latest version of Dovrel.', wordWrap=True),
    W('QWidget', 'noUpdateButtons', layout='hbox', children=[
        Spacer('noUpdateButtonsStretch', horizontal=True),
        button('okBtn', 'OK', 'ClickOkAction:'),
    ]),
])
simple('UpdateWindow', W('QWidget', 'UpdateWindow', {'container': True}, layout=None, children=[update, noupdate]))
