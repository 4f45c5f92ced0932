#include "platform/Gestalt.h"

#include <mutex>
#include <optional>

#include <QString>
#include <QStringList>
#include <QVariant>

#include "platform/FileManager.h"
#include "platform/PropertyList.h"

namespace platform {

namespace {

struct Version
{
    qint32 major = 0;
    qint32 minor = 0;
    qint32 bugFix = 0;
};

std::mutex answersMutex;
std::function<qint16(OSType, qint32 *)> answersForTesting;

// "10.9.5", "10.15", "11.2": one to three numbers; anything else is no version.
std::optional<Version> parseVersion(const QString &text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.isEmpty() || parts.size() > 3)
        return std::nullopt;
    qint32 numbers[3] = { 0, 0, 0 };
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool ok = false;
        const uint number = parts.at(i).toUInt(&ok);
        if (!ok || number > 9999 || parts.at(i).startsWith(QLatin1Char('+')))
            return std::nullopt;
        numbers[i] = qint32(number);
    }
    return Version { numbers[0], numbers[1], numbers[2] };
}

std::optional<Version> systemVersion()
{
    const QVariant plist = readPropertyListFile(
        systemRoot() + QStringLiteral("/System/Library/CoreServices/SystemVersion.plist"));
    const QVariant version = plist.toMap().value(QStringLiteral("ProductVersion"));
    if (version.userType() != QMetaType::QString)
        return std::nullopt;
    return parseVersion(version.toString());
}

qint32 binaryCodedVersion(const Version &version)
{
    if (version.major > 10)
        return 0x1099;
    return ((version.major / 10) << 12) | ((version.major % 10) << 8)
        | (qMin(version.minor, 9) << 4) | qMin(version.bugFix, 9);
}

qint16 realGestalt(OSType selector, qint32 *response)
{
    if (selector != gestaltSystemVersion && selector != gestaltSystemVersionMajor
        && selector != gestaltSystemVersionMinor && selector != gestaltSystemVersionBugFix)
        return gestaltUndefSelectorErr;
    const std::optional<Version> version = systemVersion();
    if (!version)
        return gestaltUndefSelectorErr;
    if (selector == gestaltSystemVersion)
        *response = binaryCodedVersion(*version);
    else if (selector == gestaltSystemVersionMajor)
        *response = version->major;
    else if (selector == gestaltSystemVersionMinor)
        *response = version->minor;
    else
        *response = version->bugFix;
    return gestaltNoErr;
}

} // namespace

qint16 Gestalt(OSType selector, qint32 *response)
{
    if (!response)
        return gestaltParamErr;
    std::function<qint16(OSType, qint32 *)> answers;
    {
        std::lock_guard lock(answersMutex);
        answers = answersForTesting;
    }
    return answers ? answers(selector, response) : realGestalt(selector, response);
}

void setGestaltAnswersForTesting(std::function<qint16(OSType, qint32 *)> answers)
{
    std::lock_guard lock(answersMutex);
    answersForTesting = std::move(answers);
}

} // namespace platform
