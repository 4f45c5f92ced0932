#include "autoempty/YFTableCellView.h"

#include <QStringList>

#include "platform/NotificationCenter.h"
#include "platform/Workspace.h"

void YFTableCellView::FindFileAction(QObject *sender)
{
    Q_UNUSED(sender);
    if (fileNode)
        platform::Workspace::shared().selectFile(fileNode->theTrashPath(), QString());
}

void YFTableCellView::CheckTheFileAction(QObject *sender)
{
    Q_UNUSED(sender);
    if (!fileNode)
        return;
    fileNode->setBSelected(!fileNode->bSelected());
    selectBtn = fileNode->bSelected();
    nc = &platform::NotificationCenter::defaultCenter();
    nc->post(QStringLiteral("RightFileCheckActNotification"), nullptr,
        { { QStringLiteral("fileNode"), QVariant::fromValue(fileNode) } });
}

QString YFTableCellView::displayText() const
{
    QStringList lines;
    if (text)
        lines.append(*text);
    if (origFullPath)
        lines.append(*origFullPath);
    if (mDatelab)
        lines.append(*mDatelab);
    return lines.join(QLatin1Char('\n'));
}
