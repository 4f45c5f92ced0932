#pragma once

#include <QString>

#include <memory>

#include "desktop/JXFileNode.h"
#include "platform/ImageBrowserView.h"
#include "platform/Thumbnail.h"

// One cell of the image browser: the browser makes the cell's picture from filePath itself.
class IKImageItem : public platform::ImageBrowserItem
{
public:
    IKImageItem() = default; // init: fileType "Image", bhasCopy NO, hasCopy empty

    QString imageRepresentationType() const override;
    QVariant imageRepresentation() const override { return m_filePath; }
    QString imageUID() const override { return m_filePath; }
    QString imageTitle() const override { return m_fileName; }

    const QString &filePath() const { return m_filePath; }
    void setFilePath(const QString &value) { m_filePath = value; }
    const QString &fileType() const { return m_fileType; }
    void setFileType(const QString &value) { m_fileType = value; }
    bool bhasCopy() const { return m_bhasCopy; }
    void setBhasCopy(bool value) { m_bhasCopy = value; }
    const QString &hasCopy() const { return m_hasCopy; }
    void setHasCopy(const QString &value) { m_hasCopy = value; }
    const QString &fileName() const { return m_fileName; }
    void setFileName(const QString &value) { m_fileName = value; }
    const std::shared_ptr<JXFileNode> &fileNode() const { return m_fileNode; }
    void setFileNode(const std::shared_ptr<JXFileNode> &value) { m_fileNode = value; }
    // Main thread only.
    platform::SizedImage imageICon() const
    {
        return m_imageIConRecord ? m_imageIConRecord->fileIcon() : m_imageICon;
    }
    void setImageICon(const platform::SizedImage &value)
    {
        m_imageICon = value;
        m_imageIConRecord.reset();
    }
    // The record's icon, made only when it is first asked for (the browser itself never asks):
    // showing a category of thousands of pictures waits for none of them.
    void setImageICon(const std::shared_ptr<JXFileNode> &record)
    {
        m_imageICon = {};
        m_imageIConRecord = record;
    }

private:
    QString m_filePath;
    QString m_fileType = QStringLiteral("Image");
    bool m_bhasCopy = false;
    QString m_hasCopy;
    QString m_fileName;
    std::shared_ptr<JXFileNode> m_fileNode;
    platform::SizedImage m_imageICon;
    std::shared_ptr<JXFileNode> m_imageIConRecord;
};
