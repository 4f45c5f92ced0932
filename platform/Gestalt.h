#pragma once

#include <QtGlobal>

#include <functional>

namespace platform {

using OSType = quint32;

constexpr OSType fourCharCode(const char (&s)[5])
{
    return (OSType(quint8(s[0])) << 24) | (OSType(quint8(s[1])) << 16) | (OSType(quint8(s[2])) << 8)
        | OSType(quint8(s[3]));
}

constexpr OSType gestaltSystemVersion = fourCharCode("sysv");
constexpr OSType gestaltSystemVersionMajor = fourCharCode("sys1");
constexpr OSType gestaltSystemVersionMinor = fourCharCode("sys2");
constexpr OSType gestaltSystemVersionBugFix = fourCharCode("sys3");

constexpr qint16 gestaltNoErr = 0;
constexpr qint16 gestaltParamErr = -50;
constexpr qint16 gestaltUndefSelectorErr = -5551;

// The system-version query. The version is the ProductVersion of
// <systemRoot>/System/Library/CoreServices/SystemVersion.plist, read on each call; when that file
// is missing or holds no version of the form "10.9.5" / "11.2", every selector fails with
// gestaltUndefSelectorErr. A null response gives gestaltParamErr.
//
// sys1, sys2, sys3 answer the major, minor and bug-fix numbers. sysv answers the old
// binary-coded form 0xMMmb as the Mac does: a minor or bug fix above 9 reads as 9 (10.4.11 is
// 0x1049, 10.15.7 is 0x1097) and any major above 10 reads as 0x1099, so callers that need more
// than 10.9 ask sys1 to sys3.
qint16 Gestalt(OSType selector, qint32 *response);

// Replaces the answers (tests); nullptr restores the real ones.
void setGestaltAnswersForTesting(std::function<qint16(OSType, qint32 *)> answers);

} // namespace platform
