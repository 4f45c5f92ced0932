#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Thumbnail.h"

class JXFileNode;
using JXFileNodeList = std::vector<std::shared_ptr<JXFileNode>>;

// One item of the storage folder, or of a folder opened in the image browser. The record builder
// sets every field on the main thread before anyone else sees the record; afterwards the fields
// are only read, so the search worker may read a name while the main thread shows the list.
//
// The icon is made when it is first asked for (the builder leaves a maker): a tidy of thousands
// of items records them without decoding a picture or drawing an icon for rows nobody looks at.
// A picture's own icon is decoded on a worker from the first ask on; the workspace icon stands in
// until it has come.
class JXFileNode
{
public:
    JXFileNode() = default; // init: every text, the date and the icon empty, size 0

    const QString &fileName() const { return m_fileName; }
    void setFileName(const QString &value) { m_fileName = value; }
    const QString &fileCreateDate() const { return m_fileCreateDate; }
    void setFileCreateDate(const QString &value) { m_fileCreateDate = value; }
    const QString &fileModifyDate() const { return m_fileModifyDate; }
    void setFileModifyDate(const QString &value) { m_fileModifyDate = value; }
    const QString &fileSize() const { return m_fileSize; }
    void setFileSize(const QString &value) { m_fileSize = value; }
    const QString &fullFilePath() const { return m_fullFilePath; }
    void setFullFilePath(const QString &value) { m_fullFilePath = value; }
    const QString &fileKindType() const { return m_fileKindType; }
    void setFileKindType(const QString &value) { m_fileKindType = value; }
    quint64 filesizenumber() const { return m_filesizenumber; }
    void setFilesizenumber(quint64 value) { m_filesizenumber = value; }
    // Main thread only. The icon to draw now; while a picture's own icon is still being decoded,
    // the stand-in, and `changed` runs on the main thread once the picture has come.
    platform::SizedImage fileIcon(const std::function<void()> &changed = {}) const;
    void setFileIcon(const platform::SizedImage &value);
    const QDateTime &thefileModifyDate() const { return m_thefileModifyDate; }
    void setThefileModifyDate(const QDateTime &value) { m_thefileModifyDate = value; }

    // The icon made on first ask, in place of one set now.
    void setFileIconMaker(std::function<platform::SizedImage()> maker);
    // Where a picture's own icon comes from: asked with a call for when it comes, it answers the
    // icon once made (a null one: the file gives none, and the maker's icon stays), else nothing.
    using PictureIconSource
        = std::function<std::optional<platform::SizedImage>(const std::function<void()> &changed)>;
    void setPictureIconSource(PictureIconSource source);
    bool isFileIconPending() const { return bool(m_pictureIconSource); }

private:
    QString m_fileName;
    QString m_fileCreateDate;
    QString m_fileModifyDate;
    QDateTime m_thefileModifyDate;
    quint64 m_filesizenumber = 0;
    QString m_fileSize;
    QString m_fullFilePath;
    QString m_fileKindType;
    mutable platform::SizedImage m_fileIcon;
    mutable std::function<platform::SizedImage()> m_fileIconMaker;
    mutable PictureIconSource m_pictureIconSource;
};

// CompareFileModifyDate: true when a sorts before b, newest modification first. Records without
// a date (no readable attributes) sort after every dated one.
bool CompareFileModifyDate(
    const std::shared_ptr<JXFileNode> &a, const std::shared_ptr<JXFileNode> &b);
