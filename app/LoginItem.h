#pragma once

class QAbstractButton;

// Start at login: the session's login items are the only record of the choice; BAutoLogin only
// restores the check boxes.

// Adds the running bundle to the session's login items; it starts with the Mac root this copy runs
// on (DOVREL_SYSTEM_ROOT) when there is one.
void addBundleAsLoginItem();
// Removes every login item that resolves to the running bundle's path exactly; items of other
// copies and items that cannot be resolved stay.
void removeBundleFromLoginItems();
// A start-at-login box was switched: exactly on adds and stores "YES" under BAutoLogin, anything
// else removes and stores "NO"; then the defaults are synchronised, and both boxes show the choice.
void switchLoginItemForBox(const QAbstractButton *box);

// The two start-at-login boxes, the application object's and the settings panel's, show the stored
// choice under BAutoLogin, read as every yes/no setting is (app/AppSettings.h).
void showStartAtLoginChoice();
