#include "desktop/WKFileInfoPopViewController.h"

#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QTextEdit>
#include <QVBoxLayout>

#include "desktop/DesktopRecord.h"
#include "desktop/FilePreview.h"
#include "desktop/JXFileNode.h"
#include "platform/ImageView.h"
#include "platform/PictureCache.h"
#include "platform/Workspace.h"

namespace {

// What the worker makes for a preview: a picture decoded at its preview size, or another file's
// thumbnail.
enum PreviewKind { PicturePreview, ThumbnailPreview };

platform::SizedImage makePreview(const QString &path, int kind)
{
    if (kind == PicturePreview)
        return platform::readPicture(path, previewPictureSize).value_or(platform::SizedImage {});
    return previewThumbnail(path, QSizeF(430, 305), false).value_or(platform::SizedImage {});
}

} // namespace

WKFileInfoPopViewController::WKFileInfoPopViewController()
    : platform::ViewController(QStringLiteral("FileView"))
    , m_previews(new platform::PictureCache(makePreview, 2, this))
{ }

void WKFileInfoPopViewController::connectOutlets(const platform::InterfaceFile &file)
{
    if (file.name() != nibName())
        return;
    fileNamelab = file.outlet<QLabel>(QStringLiteral("fileNamelab"));
    fileImageView = file.outlet<platform::ImageView>(QStringLiteral("fileImageView"));
    fileSizelab = file.outlet<QLabel>(QStringLiteral("fileSizelab"));
    fileCreateDatelab = file.outlet<QLabel>(QStringLiteral("fileCreateDatelab"));
    fileModiDatelab = file.outlet<QLabel>(QStringLiteral("fileModiDatelab"));
    previewMainView = file.outlet<QWidget>(QStringLiteral("previewMainView"));
    filePathlab = file.outlet<QLabel>(QStringLiteral("filePathlab"));
    previewImageView = file.outlet<platform::ImageView>(QStringLiteral("previewImageView"));
    previewTextView = file.outlet<QTextEdit>(QStringLiteral("previewTextView"));
    previewPDFView = file.outlet<QWidget>(QStringLiteral("previewPDFView"));
    previewVideoView = file.outlet<QWidget>(QStringLiteral("previewVideoView"));
}

void WKFileInfoPopViewController::viewDidLoad()
{
    if (previewMainView) {
        if (!previewMainView->layout()) {
            auto *layout = new QVBoxLayout(previewMainView);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        for (QWidget *preview : { static_cast<QWidget *>(previewImageView), previewPDFView,
                 static_cast<QWidget *>(previewTextView), previewVideoView }) {
            if (!preview)
                continue;
            previewMainView->layout()->addWidget(preview);
            preview->hide();
        }
    }
    platform::ViewController::viewDidLoad();
}

void WKFileInfoPopViewController::ActShowInFinder(QObject *sender)
{
    Q_UNUSED(sender);
    const QString path = filePathlab ? filePathlab->text() : QString();
    if (!path.isEmpty())
        platform::Workspace::shared().selectFile(path, QFileInfo(path).path());
}

void WKFileInfoPopViewController::InitViewWithFileNode(const std::shared_ptr<JXFileNode> &node)
{
    loadInterfaceIfNeeded();
    if (!node)
        return;
    if (fileNamelab)
        fileNamelab->setText(node->fileName());
    if (fileImageView)
        fileImageView->setImage(
            node->fileIcon([self = QPointer<WKFileInfoPopViewController>(this),
                               weakNode = std::weak_ptr(node)] {
                    const auto shown = weakNode.lock();
                    if (self && shown && self->m_shownNode == shown && self->fileImageView)
                        self->fileImageView->setImage(shown->fileIcon().image);
                })
                .image);
    if (fileSizelab)
        fileSizelab->setText(
            QStringLiteral("%1 bytes (%2)")
                .arg(QString::number(qint64(node->filesizenumber())), node->fileSize()));
    if (filePathlab)
        filePathlab->setText(node->fullFilePath());
    if (fileModiDatelab)
        fileModiDatelab->setText(node->fileModifyDate());
    if (fileCreateDatelab)
        fileCreateDatelab->setText(node->fileCreateDate());
    if (previewImageView)
        previewImageView->show();
    for (QWidget *hidden :
        { previewPDFView, static_cast<QWidget *>(previewTextView), previewVideoView }) {
        if (hidden)
            hidden->hide();
    }

    // The picture itself for a picture, decoded at the size it is shown; a preview otherwise. Both
    // are made on a worker, the file's icon standing in meanwhile. When none can be made the
    // former one stays.
    m_shownNode = node;
    const QString path = node->fullFilePath();
    const int kind
        = node->fileKindType() == DesktopKind::Pictures ? PicturePreview : ThumbnailPreview;
    const auto made = m_previews->picture(path, kind,
        [self = QPointer<WKFileInfoPopViewController>(this), weakNode = std::weak_ptr(node)](
            const platform::SizedImage &picture) {
            if (const auto shown = weakNode.lock(); self && shown)
                self->showPreview(shown, picture);
        });
    m_previewPending = !made;
    if (made)
        showPreview(node, *made);
    else if (previewImageView)
        previewImageView->setImage(platform::fileIconImage(path, 270));
}

void WKFileInfoPopViewController::showPreview(
    const std::shared_ptr<JXFileNode> &node, const platform::SizedImage &made)
{
    if (m_shownNode != node)
        return; // another record is shown since
    m_previewPending = false;
    std::optional<platform::SizedImage> picture;
    if (!made.isNull())
        picture = made;
    else if (node->fileKindType() != DesktopKind::Pictures)
        picture = previewIcon(node->fullFilePath());
    if (picture)
        m_previewPicture = std::move(*picture);
    if (previewImageView)
        previewImageView->setImage(m_previewPicture.image);
}
