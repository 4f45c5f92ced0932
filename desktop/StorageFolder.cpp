#include "desktop/StorageFolder.h"

#include "desktop/TidyNow.h"
#include "platform/OpenPanel.h"

std::shared_ptr<platform::OpenPanel> storageLocationPanel()
{
    std::shared_ptr<platform::OpenPanel> panel = platform::OpenPanel::openPanel();
    panel->canChooseDirectories = true;
    panel->canChooseFiles = false;
    panel->allowsMultipleSelection = false;
    panel->message = QString();
    panel->directory = desktopFolderPath();
    panel->nameFieldStringValue = QString();
    panel->allowedFileTypes = {};
    return panel;
}
