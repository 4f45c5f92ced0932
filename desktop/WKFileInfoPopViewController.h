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
}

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

    // The preview picture last shown, with the size it is shown at.
    const platform::SizedImage &previewPicture() const { return m_previewPicture; }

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
    platform::SizedImage m_previewPicture;
};
