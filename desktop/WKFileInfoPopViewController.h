#pragma once

#include <QPointer>

#include <memory>

#include "platform/Thumbnail.h"
#include "platform/ViewController.h"

class JXFileNode;
class QLabel;
class QTextEdit;

namespace platform {
class ImageView;
class PictureCache;
} // namespace platform

// The file-info popover's content (interface file "FileView"): one desktop record's name, icon,
// size, dates and path, and a preview picture. The PDF, text and video previews stay hidden.
class WKFileInfoPopViewController : public platform::ViewController
{
    Q_OBJECT
public:
    WKFileInfoPopViewController(); // init

    void connectOutlets(const platform::InterfaceFile &file) override;
    void viewDidLoad() override;
    void InitViewWithFileNode(const std::shared_ptr<JXFileNode> &node);

    // The preview picture last shown, with the size it is shown at. A picture's preview is made
    // on a worker (the file's icon shows meanwhile); previewIsPending tells whether it is still
    // on its way.
    const platform::SizedImage &previewPicture() const { return m_previewPicture; }
    bool previewIsPending() const { return m_previewPending; }

public Q_SLOTS:
    void ActShowInFinder(QObject *sender);

public:
    QLabel *fileNamelab = nullptr;
    platform::ImageView *fileImageView = nullptr;
    QLabel *fileSizelab = nullptr;
    QLabel *fileCreateDatelab = nullptr;
    QLabel *fileModiDatelab = nullptr;
    QWidget *previewMainView = nullptr;
    QLabel *filePathlab = nullptr;
    platform::ImageView *previewImageView = nullptr;
    QTextEdit *previewTextView = nullptr;
    QWidget *previewPDFView = nullptr; // stands for the platform's PDF view
    QWidget *previewVideoView = nullptr; // stands for the platform's player view

private:
    // Shows the preview made for the node, when the node is still the one shown.
    void showPreview(const std::shared_ptr<JXFileNode> &node, const platform::SizedImage &made);

    platform::PictureCache *m_previews; // a child: goes with the controller
    std::shared_ptr<JXFileNode> m_shownNode; // the record the view shows
    platform::SizedImage m_previewPicture;
    bool m_previewPending = false;
};
