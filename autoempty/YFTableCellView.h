#pragma once

#include <QString>

#include <memory>
#include <optional>

#include "platform/TableView.h"
#include "trash/QDTrashFileNode.h"

namespace platform {
class NotificationCenter;
}

// A row of the confirm table of protected items: name and icon, the put-back location, the date
// and a check box, for the record in fileNode. The box's click is CheckTheFileAction:, a double
// click on the row is the reveal button's FindFileAction:.
class YFTableCellView : public platform::TableCellView
{
public:
    std::optional<QString> origFullPath;
    std::optional<QString> mDatelab;
    bool selectBtn = false;
    platform::NotificationCenter *nc = nullptr;
    std::shared_ptr<QDTrashFileNode> fileNode;

    // Shows the item in the file manager.
    void FindFileAction(QObject *sender);
    // Flips the row's selection and posts "RightFileCheckActNotification" with the record (in the
    // user information under "fileNode": a record is no object of the notification centre).
    void CheckTheFileAction(QObject *sender);

    QString displayText() const override;
    std::optional<bool> checkState() const override { return selectBtn; }
    void checkBoxClicked() override { CheckTheFileAction(nullptr); }
    void doubleClicked() override { FindFileAction(nullptr); }
};
