#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <vector>

// What the crash-report sender looks for and where it sends it.
inline constexpr char kWatchedProductIdentifier[] = "com.Vantrel.Halvicor";

// Settings of Tarvok's own defaults domain, with no built-in value: the crash-report FTP server's
// address (a host, host:port or ftp:// address) and the account's user name and password.
inline constexpr char kCrashReportServerKey[] = "CrashReportServer";
inline constexpr char kCrashReportUserKey[] = "CrashReportUser";
inline constexpr char kCrashReportPasswordKey[] = "CrashReportPassword";

// <root>/Users/<login>/Library/Logs/DiagnosticReports, or .../CrashReporter when that is missing.
QString crashReportFolder();

// Whether a path relative to the crash folder is a report of the watched product: it holds
// "Halvicor_" in any letter case and ends with "crash", exactly so.
bool isCrashReportPath(const QString &relativePath);

// The qualifying paths below a folder, at any depth, relative to it, in walk order; links are not
// followed.
QStringList crashReportsBelow(const QString &folder);

// The file's creation date (its birth time; the modification date where the file system keeps
// none).
QDateTime creationDate(const QString &path);

// The index of the newest date: a date counts only when strictly after the newest so far, which
// starts at 1900-01-18 11:08:05 +0800, so the first of equal dates wins and 0 is the fallback.
size_t newestReportIndex(const std::vector<QDateTime> &dates);

// The address of the upload folder on the server: "<server>/XGCrashFiles".
QString crashReportFolderAddress(const QString &server);

// The folder URL with a file name appended as its last path component (empty for an empty URL).
QUrl urlByAppendingFileName(const QUrl &folder, const QString &fileName);
