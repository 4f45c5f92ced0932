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

# The main window is never narrower than its panes need, so that no button of theirs is cut.
main = W('QWidget', 'window', {'windowTitle': 'Dovrel', 'minimumSize': ('size', 0, 480)}, layout='hbox', window=True, children=[
    W('QWidget', 'leftPane', {'maximumSize': ('size', 200, 16777215)}, children=[
        img('leftView', 56),
        button('trashSourceBtn', 'Trash', 'CheckTrashSourceAction:'),
        button('emptyTrashBtn', 'Empty Trash', 'StrongEmptyTrash:'),
        button('showSenvikBtn', 'Automatic Emptying', 'ShowSenvik:'),
        button('showProtectBtn', 'Delete Protection', 'ShowDeleteProtectWindow:'),
        # Desktop tidy: the image browser's categories.
        button('currentDesktopBtn', 'Desktop', cls='JXLeftButton', imageName='currentBigDesktopnom.png'),
        button('pictureBtn', 'Pictures', cls='JXLeftButton', imageName='picbignom.png'),
        button('documentBtn', 'Documents', cls='JXLeftButton', imageName='docbignom.png'),
        button('archiveBtn', 'Archives', cls='JXLeftButton', imageName='archbignom.png'),
        button('folerBtn', 'Folders', cls='JXLeftButton', imageName='folderbignom.png'),
        button('otherBtn', 'Others', cls='JXLeftButton', imageName='otherbignom.png'),
        Spacer('leftStretch'),
    ]),
    # Wide enough for two of the image browser's cells (85 points and 30 between) and a scroll bar.
    W('QWidget', 'centerPane', {'minimumSize': ('size', 250, 0)}, children=[
        W('QWidget', 'browserToolbar', layout='hbox', children=[
            button('browserBackBtn', 'Back', 'ClickBackAction:'),
            label('centerTitle', 'Desktop'),
            Spacer('browserToolbarStretch', horizontal=True),
        ]),
        W('ImageBrowserView', 'theBroswerView'),
    ]),
    # The cookie pane: the source buttons above the two views that rightView swaps (the start view
    # until the first read, then the cookie table).
    W('QWidget', 'cookiePane', children=[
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

trash = W('QWidget', 'theTrashInfoWindow', {'windowTitle': 'Trash', 'minimumSize': ('size', 820, 480)}, window=True, children=[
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
        'columnWidths': ['210', '85', '110', '250', '145']}),
])

confirm = W('QWidget', 'theConfirmWindow', {'windowTitle': 'Protected Items', 'minimumSize': ('size', 560, 380)}, window=True, children=[
    img('protectGroundView', 8),
    W('TableView', 'protectTableView', {'columns': ['Name'], 'columnTitles': ['Name']}),
    W('QWidget', 'protectToolbar', layout='hbox', children=[
        W('QCheckBox', 'selectAllProtectBtn', {'text': 'Select All', 'action': 'SelectProtectItems:'}),
        Spacer('protectToolbarStretch', horizontal=True),
        button('putBackProtectBtn', 'Put Back', 'PutBackProtectItem:'),
        button('deleteProtectBtn', 'Delete', 'DeleteProtectItem:'),
    ]),
])

about = W('QWidget', 'aboutWindow', {'windowTitle': 'About Dovrel', 'minimumSize': ('size', 320, 0)}, window=True, children=[
    label('aboutTitle', '<b>Dovrel</b>', alignment=('enum', 'Qt::AlignCenter')),
    label('aboutVersion', '', alignment=('enum', 'Qt::AlignCenter')),
    label('aboutText', 'Lists, puts back and empties your Trash, tidies your Desktop and shows your cookies.',
          wordWrap=True, alignment=('enum', 'Qt::AlignCenter')),
])
prefs = W('QWidget', 'perfereceWindow', {'windowTitle': 'Preferences'}, window=True, children=[
    W('QCheckBox', 'autoLunchBtn', {'text': 'Start Dovrel at login', 'action': 'ClickPelloryOnLogin:'}),
    W('QCheckBox', 'autoCleanupSelectBtn', {'text': 'Follow the dark appearance', 'action': 'ClickAutoTidyDesktop:'}),
    # Desktop tidy: the storage folder.
    W('QWidget', 'storeRow', layout='hbox', children=[
        label('storeCaption', 'Storage folder:'),
        label('StorePathlab', 'None chosen'),
        Spacer('storeRowStretch', horizontal=True),
        button('storeLocationBtn', 'Choose...', 'ChangeStorePathAction:'),
    ]),
    button('hideDockBtn', 'Hide Dock Icon', 'HideAppIConDockAction:'),
])
senvik = W('QWidget', 'senvikWindow', {'windowTitle': 'Automatic Emptying'})
protect = W('QWidget', 'deleteProtectWindow', {'windowTitle': 'Delete Protection'})
guide = W('WKCustomeWindow', 'guideWindow', {'windowTitle': 'Welcome to Dovrel', 'minimumSize': ('size', 380, 0)}, window=True, children=[
    label('guideTitle', '<b>Welcome to Dovrel</b>'),
    label('guideText', 'Dovrel lists your Trash, puts items back and empties it for you. '
          'Its menu waits in the system tray, or in the menu bar of its main window where the desktop has no tray. '
          'Quick Settings there holds the automatic emptying.', wordWrap=True),
    button('gotitbutton', 'Got it', cls='WKLeftTipButton'),
])
fulldisk = W('WKCustomeWindow', 'fulldiskWindow', {'windowTitle': 'Full Disk Access', 'minimumSize': ('size', 380, 0)}, window=True, children=[
    label('fulldiskTitle', '<b>Full Disk Access</b>'),
    label('fulldiskText', 'Dovrel needs Full Disk Access to read the Trash.', wordWrap=True),
    button('diskOkbutton', 'OK', cls='WKLeftTipButton'),
])
# The connect window's two panes, one shown at a time.
connect = W('QWidget', 'connectWindow', {'windowTitle': 'Connect'}, window=True, children=[
    W('QWidget', 'connectView', children=[
        img('connectImageView', 20), img('connectWhiteImageView', 20),
        label('connectText', 'Give Dovrel access to a folder: click Connect and choose it.', wordWrap=True),
        button('connectBtn', 'Connect', cls='WKLeftTipButton', imageName='connectnombtn.png'),
        button('connectCancelBtn', 'Cancel', 'closeConnectWindow:', shortcut='Esc'),
    ]),
    W('QWidget', 'startTidyView', children=[
        img('startTidyImageView', 20), img('tidyImageView', 20),
        label('startTidyText', 'Choose where the Desktop is tidied to, then tidy it.'),
        button('tidybutton', 'Start Location', cls='WKLeftTipButton', imageName='startlocationnombtn.png'),
        button('tidyNowBtn', 'Tidy Now', 'ClickTidyAction:'),
    ]),
])
status = W('QMenu', 'baMenu', {'title': 'Dovrel'}, actions=[
    'actionShowTrash', 'actionEmptyTrash', 'actionShowSenvik', 'actionShowProtect', 'actionStatusPopover',
    'separator', 'actionPreferences', 'actionCheckUpdate', 'actionHelp', 'actionAbout', 'separator',
    'actionHideDock', 'actionQuit'])
rowmenu = W('QMenu', 'trashRowMenu', {'title': 'Trash Item'}, actions=['actionOpen', 'actionReveal',
            'actionPutBack', 'actionDelete', 'actionSecureErase'])
status.actions.insert(0, 'actionShowMain')  # the main window, where a tray hides it at launch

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
        action('actionEmptyTrash', 'Empty Trash', 'StrongEmptyTrash:'),
        action('actionShowSenvik', 'Automatic Emptying', 'ShowSenvik:'),
        action('actionShowProtect', 'Delete Protection', 'ShowDeleteProtectWindow:'),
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
acts.append(action('actionShowMain', 'Open Dovrel', 'showMainWindow:'))
open(out, 'w').write(document(root, acts))

def simple(name, root, actions=()):
    open(out.replace('MainMenu', name), 'w').write(document(root, actions))
# PopoView: the desktop list above, the automatic-emptying settings and the start-at-login box below.
def typebtn(name, text, image):
    return button(name, text, cls='JXTypeButton', imageName=image, toolTip=text)
popo_desktop_list = [
    W('QWidget', 'typeRow', layout='hbox', children=[
        typebtn('allBtn', 'All', 'allnombbtn'), typebtn('imageBtn', 'Pictures', 'imagenombtn'),
        typebtn('docuBtn', 'Documents', 'docnombtn'), typebtn('folderBtn', 'Folders', 'foldernombtn'),
        typebtn('zipBtn', 'Archives', 'zipnombtn'), typebtn('otherBtn', 'Other', 'othernombbtn'),
        Spacer('typeRowStretch', horizontal=True),
        typebtn('tidyBtn', 'Tidy Now', 'tidynombtn'), typebtn('refreshBtn', 'Refresh', 'NSRefreshTemplate'),
        typebtn('setBtn', 'Preferences', 'NSActionTemplate'),
    ]),
    W('QWidget', 'searchRow', layout='hbox', children=[
        W('QComboBox', 'thepBtn', {'action': 'SelectItemAction:'}),
        W('QLineEdit', 'thesearchField', {'placeholderText': 'Search', 'clearButtonEnabled': True}),
    ]),
    W('TableView', 'theTableView', {'columns': ['Name'], 'columnTitles': ['Name'],
                                    'minimumSize': ('size', 0, 220)}),
    W('QWidget', 'desktopMenuHolder', {'maximumSize': ('size', 0, 0)}, layout=None, children=[
        W('QMenu', 'desktopRowMenu', {'title': 'Desktop Item'},
          actions=['actionRowShowInFinder', 'actionRowOpen', 'actionRowCopy', 'actionRowCopyPath',
                   'actionRowRestore', 'actionRowDelete']),
    ]),
]
popo_actions = [action('actionRowShowInFinder', 'Show in Finder', 'ClickShowInFinderAct:'),
                action('actionRowOpen', 'Open', 'ClickOpenFileAct:'),
                action('actionRowCopy', 'Copy', 'ClickCopyFileAct:'),
                action('actionRowCopyPath', 'Copy Path', 'CopyAction:'),
                action('actionRowRestore', 'Restore to Desktop', 'ClickRestoreFileAct:'),
                action('actionRowDelete', 'Delete', 'ClickDeleteFileAct:')]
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
    + [W('QWidget', 'settingsPane', children=popo_settings)]), popo_actions)
def protectList(column, title, table, add, sub):
    return W('QWidget', column, children=[
        label(column + 'Title', title),
        W('TableView', table, {'columns': ['Name'], 'columnTitles': ['Name']}),
        W('QWidget', column + 'Buttons', layout='hbox', children=[
            button(add, '+', cls='WKLeftTipButton'), button(sub, '-', cls='WKLeftTipButton'),
            Spacer(column + 'Stretch', horizontal=True)]),
    ])
simple('PopWindowController', W('QWidget', 'PopWindowController', {'minimumSize': ('size', 520, 300)}, children=[
    label('protectTitle', 'Items of the Trash with these extensions, or put back into these folders, are kept when the Trash is emptied.', wordWrap=True),
    W('QWidget', 'protectLists', layout='hbox', children=[
        protectList('formatColumn', 'Protected file formats', 'theFileFormatTableView', 'addFileFormatBtn', 'subFileFormatBtn'),
        protectList('locationColumn', 'Protected folders', 'theFileLocationTableView', 'addLocationBtn', 'subLocationBtn'),
    ]),
    W('QWidget', 'addValueWindow', {'windowTitle': 'Add Protection File Format'}, window=True, children=[
        label('valueTitle', 'File extension, without the dot:'),
        W('QLineEdit', 'valuelab'),
        button('addValueBtn', 'OK', 'AddValueAction:'),
    ]),
]))
def infoline(caption, name):
    return W('QWidget', name + 'Row', layout='hbox', children=[
        label(name + 'Caption', caption, minimumSize=('size', 80, 0)), label(name, ''),
        Spacer(name + 'Stretch', horizontal=True)])
simple('FileView', W('QWidget', 'FileView', {'minimumSize': ('size', 450, 0)}, children=[
    W('QWidget', 'fileHeader', layout='hbox', children=[
        W('ImageView', 'fileImageView', {'minimumSize': ('size', 64, 64), 'maximumSize': ('size', 64, 64)}),
        label('fileNamelab', '', wordWrap=True),
        Spacer('fileHeaderStretch', horizontal=True),
    ]),
    infoline('Size:', 'fileSizelab'),
    infoline('Modified:', 'fileModiDatelab'),
    infoline('Created:', 'fileCreateDatelab'),
    infoline('Where:', 'filePathlab'),
    W('QWidget', 'previewMainView', {'minimumSize': ('size', 430, 305)}, layout=None, children=[
        W('ImageView', 'previewImageView'),
        W('QWidget', 'previewPDFView'),
        W('QTextEdit', 'previewTextView', {'readOnly': True}),
        W('QWidget', 'previewVideoView'),
    ]),
    button('showInFinderBtn', 'Show in Finder', 'ActShowInFinder:'),
]))
update = W('QWidget', 'window', {'windowTitle': 'Software Update', 'minimumSize': ('size', 420, 0)}, window=True, children=[
    label('newversionlab', '', wordWrap=True),
    label('currentversionlab', '', wordWrap=True),
    # The news scrolls when it is longer than its place.
    W('QScrollArea', 'whatsnewScrollView', {'widgetResizable': True, 'minimumSize': ('size', 0, 120),
                                            'maximumSize': ('size', 16777215, 220)}, layout=None, children=[
        W('TextField', 'whatsnewContentView', dict(wordWrap=True,
              alignment=('enum', 'Qt::AlignLeft|Qt::AlignTop'))),
    ]),
    W('QWidget', 'updateButtons', layout='hbox', children=[
        Spacer('updateButtonsStretch', horizontal=True),
        button('notNowBtn', 'Not Now', 'ClickNotNowAction:'),
        button('downloadBtn', 'Download', 'ClickGoDownloadAction:'),
    ]),
    img('bottomImageView', 12),
])
noupdate = W('QWidget', 'noUpdateWindow', {'windowTitle': 'Software Update', 'minimumSize': ('size', 320, 0)}, window=True, children=[
    label('noUpdateText', 'You are using the latest version of Dovrel.', wordWrap=True),
    W('QWidget', 'noUpdateButtons', layout='hbox', children=[
        Spacer('noUpdateButtonsStretch', horizontal=True),
        button('okBtn', 'OK', 'ClickOkAction:'),
    ]),
])
simple('UpdateWindow', W('QWidget', 'UpdateWindow', {'container': True}, layout=None, children=[update, noupdate]))
