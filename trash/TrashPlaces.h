#pragma once

// The places every trash operation works on, and the vetted trash folders, come from the unit
// Dovrel shares with Tarvok; the application object's folder-size operations
// (fastFolderSizeAtFilePath, getTrashFileSize) are defined in TrashPlaces.cpp over it.
#include "places/TrashFolders.h"
