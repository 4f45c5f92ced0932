#pragma once

#include <QtGlobal>

// The fixed tables of file name extensions that decide a desktop item's kind. Each is an array of
// extensions without the dot, ended by an empty text that is no entry. Entries are capitals but
// for "Plist" and "Bzip"; the picture table holds "CDR" and "DCR" twice.
extern const char *const kPictureExtensions[];
extern const char *const kVideoExtensions[];
extern const char *const kAudioExtensions[];
extern const char *const kDocumentExtensions[];
extern const char *const kArchiveExtensions[];

// The index of the first entry equal to extension, ASCII letters compared without case; -1 for a
// null or empty extension and for one the table does not hold.
qint32 lookupExtension(const char *const table[], const char *extension);
