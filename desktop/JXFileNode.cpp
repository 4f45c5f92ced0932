#include "desktop/JXFileNode.h"

platform::SizedImage JXFileNode::fileIcon() const
{
    if (m_fileIconMaker) {
        m_fileIcon = m_fileIconMaker();
        m_fileIconMaker = nullptr;
    }
    return m_fileIcon;
}

void JXFileNode::setFileIcon(const platform::SizedImage &value)
{
    m_fileIconMaker = nullptr;
    m_fileIcon = value;
}

void JXFileNode::setFileIconMaker(std::function<platform::SizedImage()> maker)
{
    m_fileIconMaker = std::move(maker);
    m_fileIcon = {};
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
