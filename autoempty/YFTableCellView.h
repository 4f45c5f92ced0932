#pragma once

#include <QString>

#include <memory>
#include <optional>

#include "platform/TableView.h"
#include "trash/QDTrashFileNode.h"

// A row of the confirm table of protected items: name and icon, the put-back location, the date
// and a check box, for the record in fileNode.
class YFTableCellView : public platform::TableCellView
{
public:
    std::shared_ptr<QDTrashFileNode> fileNode;
    std::optional<QString> origFullPath;
    std::optional<QString> mDatelab;
    bool selectBtn = false;

    QString displayText() const override;
    std::optional<bool> checkState() const override { return selectBtn; }
};
