#pragma once

#include <QString>

class WKCookFileNode;

// The export's text buffer. Despite its name the file it writes is plain UTF-8 text.
class WKRtfController
{
public:
    WKRtfController(); // init: setRtfHeader

    void setRtfHeader(); // a new, empty strRtfContent
    void addRtfContent(const QString &text); // the text, then "\n\n"
    void setRtfEnder() { }
    // Writes strRtfContent to folder + "/cookiedata.txt", atomically, replacing any file there,
    // readable by its owner only (it holds the cookies' values): a new file in that folder is
    // renamed over the path, so a link there is replaced, never followed. The file type is not
    // read. False, with the reason in *error, when the file could not be written.
    bool writeRtfInPath_FileType(
        const QString &folder, const QString &fileType, QString *error = nullptr);

    QString strRtfContent;
};

// One entry of the export: "Website:%@  Name:%@  Secure:%@  Path:%@  Value:%@  " with each absent
// field written as "(null)".
QString cookieExportEntry(const WKCookFileNode &record);
