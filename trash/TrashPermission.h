#pragma once

#include <QString>

// The permission text of an item: its permission bits in decimal, then in parentheses "d" for a
// folder and, for owner, group and others, the letters of their three bits ("-" for none):
// a folder with mode 0755 reads "493(drwxrxrx)", a file with mode 0644 "420(rwrr)".
QString permissionText(quint32 mode, bool isDirectory);
