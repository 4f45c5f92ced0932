#pragma once

#include <QObject>

#include <memory>

#include "trash/QDTrashFileNode.h"

// The array controller of a trash table: its content is the list the table shows, row i being
// element i. The content is shared, not copied: which list object is shown matters to navigation.
class QDViewController : public QObject
{
    Q_OBJECT
public:
    explicit QDViewController(QObject *parent = nullptr);

    std::shared_ptr<QDTrashFileNodeList> content() const { return m_content; }
    void setContent(std::shared_ptr<QDTrashFileNodeList> content);
    void removeAllObjects();
    void addObjects(const QDTrashFileNodeList &records);
    std::shared_ptr<QDTrashFileNode> objectAt(qsizetype index) const;
    qsizetype count() const;

private:
    std::shared_ptr<QDTrashFileNodeList> m_content = std::make_shared<QDTrashFileNodeList>();
};
