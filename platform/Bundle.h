#pragma once

#include <QMutex>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace platform {

// A bundle folder laid out as on the Mac: <bundle>/Contents/{Info.plist,MacOS,Resources}.
// Thread-safe; the info dictionary is read once, on first use.
class Bundle
{
public:
    // The .app folder around the running executable when it runs from <bundle>/Contents/MacOS;
    // otherwise (tests, tools) the path given to setMainBundlePath.
    static Bundle &main();
    // Needs no application object: tests call it first thing in main().
    static void setMainBundlePath(const QString &path);

    explicit Bundle(const QString &bundlePath);
    Bundle(const Bundle &) = delete;
    Bundle &operator=(const Bundle &) = delete;

    QString bundlePath() const;
    QString resourcePath() const; // <bundle>/Contents/Resources
    // Resources/<name>.<type> (type may be empty, or name may carry the extension), then the
    // same in Resources/Base.lproj and Resources/en.lproj. Null when there is no such file.
    QString pathForResource(const QString &name, const QString &type = {}) const;
    // <bundle>/Contents/MacOS/<CFBundleExecutable>; null when Info.plist names none.
    QString executablePath() const;
    // Contents/Info.plist; empty when missing or malformed.
    QVariantMap infoDictionary() const;
    QVariant objectForInfoDictionaryKey(const QString &key) const;
    QString bundleIdentifier() const; // CFBundleIdentifier

private:
    void setBundlePath(const QString &path);

    mutable QMutex m_mutex;
    QString m_path;
    mutable std::optional<QVariantMap> m_info;
};

} // namespace platform
