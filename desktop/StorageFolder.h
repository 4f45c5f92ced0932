#pragma once

#include <memory>

namespace platform {
class OpenPanel;
}

// The folder panel that chooses the storage location, in the preferences window and from the
// connect window: folders only, one at a time, no message, starting on the Desktop.
std::shared_ptr<platform::OpenPanel> storageLocationPanel();
