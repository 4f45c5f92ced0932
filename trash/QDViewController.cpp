#include "trash/QDViewController.h"

QDViewController::QDViewController(QObject *parent)
    : QObject(parent)
{ }

void QDViewController::setContent(std::shared_ptr<QDTrashFileNodeList> content)
{
    m_content = content ? std::move(content) : std::make_shared<QDTrashFileNodeList>();
}

void QDViewController::removeAllObjects()
{
    m_content->clear();
}

void QDViewController::addObjects(const QDTrashFileNodeList &records)
{
    m_content->insert(m_content->end(), records.begin(), records.end());
}

std::shared_ptr<QDTrashFileNode> QDViewController::objectAt(qsizetype index) const
{
    if (index < 0 || index >= qsizetype(m_content->size()))
        return nullptr;
    return m_content->at(size_t(index));
}

qsizetype QDViewController::count() const
{
    return qsizetype(m_content->size());
}
