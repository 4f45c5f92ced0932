#include "desktop/JXFileNode.h"

platform::SizedImage JXFileNode::fileIcon(const std::function<void()> &changed) const
{
    if (m_pictureIconSource) {
        const std::optional<platform::SizedImage> picture = m_pictureIconSource(changed);
        if (picture) {
            m_pictureIconSource = nullptr;
            if (!picture->isNull()) {
                m_fileIconMaker = nullptr;
                m_fileIcon = *picture;
            }
        }
    }
    if (m_fileIconMaker) {
        m_fileIcon = m_fileIconMaker();
        m_fileIconMaker = nullptr;
    }
    return m_fileIcon;
}

void JXFileNode::setFileIcon(const platform::SizedImage &value)
{
    m_fileIconMaker = nullptr;
    m_pictureIconSource = nullptr;
    m_fileIcon = value;
}

void JXFileNode::setFileIconMaker(std::function<platform::SizedImage()> maker)
{
    m_fileIconMaker = std::move(maker);
    m_fileIcon = {};
}

void JXFileNode::setPictureIconSource(PictureIconSource source)
{
    m_pictureIconSource = std::move(source);
}

bool CompareFileModifyDate(
    const std::shared_ptr<JXFileNode> &a, const std::shared_ptr<JXFileNode> &b)
{
    const QDateTime &first = a->thefileModifyDate();
    const QDateTime &second = b->thefileModifyDate();
    if (!first.isValid() || !second.isValid())
        return first.isValid() && !second.isValid();
    return first > second;
}
