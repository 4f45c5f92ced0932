#include "platform/Bundle.h"

#include <memory>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "platform/PropertyList.h"

namespace platform {

namespace {

struct MainBundleState
{
    QMutex mutex;
    QString givenPath;
    std::unique_ptr<Bundle> bundle;
};

MainBundleState &mainState()
{
    static MainBundleState state;
    return state;
}

QString executableDir()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).path();
}

QString mainBundlePath(const QString &givenPath)
{
    const QString dir = QDir::cleanPath(executableDir());
    if (dir.endsWith(QLatin1String("/Contents/MacOS")))
        return QDir::cleanPath(dir + QStringLiteral("/../.."));
    return givenPath;
}

} // namespace

Bundle &Bundle::main()
{
    MainBundleState &state = mainState();
    QMutexLocker lock(&state.mutex);
    if (!state.bundle)
        state.bundle = std::make_unique<Bundle>(mainBundlePath(state.givenPath));
    return *state.bundle;
}

void Bundle::setMainBundlePath(const QString &path)
{
    MainBundleState &state = mainState();
    QMutexLocker lock(&state.mutex);
    state.givenPath = path;
    if (state.bundle)
        state.bundle->setBundlePath(mainBundlePath(path));
}

Bundle::Bundle(const QString &bundlePath)
{
    setBundlePath(bundlePath);
}

void Bundle::setBundlePath(const QString &path)
{
    QMutexLocker lock(&m_mutex);
    m_path = path.isEmpty() ? QString() : QDir::cleanPath(QDir::current().absoluteFilePath(path));
    m_info.reset();
}

QString Bundle::bundlePath() const
{
    QMutexLocker lock(&m_mutex);
    return m_path;
}

QString Bundle::resourcePath() const
{
    return bundlePath() + QStringLiteral("/Contents/Resources");
}

QString Bundle::pathForResource(const QString &name, const QString &type) const
{
    QString fileName = name;
    if (!type.isEmpty())
        fileName += type.startsWith(QLatin1Char('.')) ? type : QLatin1Char('.') + type;
    if (fileName.isEmpty() || bundlePath().isEmpty())
        return {};
    const QString resources = resourcePath();
    for (const QString &folder : { resources, resources + QStringLiteral("/Base.lproj"),
             resources + QStringLiteral("/en.lproj") }) {
        const QString path = folder + QLatin1Char('/') + fileName;
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

QString Bundle::executablePath() const
{
    const QString name
        = objectForInfoDictionaryKey(QStringLiteral("CFBundleExecutable")).toString();
    if (name.isEmpty())
        return {};
    return bundlePath() + QStringLiteral("/Contents/MacOS/") + name;
}

QVariantMap Bundle::infoDictionary() const
{
    QMutexLocker lock(&m_mutex);
    if (!m_info && m_path.isEmpty())
        m_info = QVariantMap();
    if (!m_info)
        m_info = readPropertyListFile(m_path + QStringLiteral("/Contents/Info.plist")).toMap();
    return *m_info;
}

QVariant Bundle::objectForInfoDictionaryKey(const QString &key) const
{
    return infoDictionary().value(key);
}

QString Bundle::bundleIdentifier() const
{
    return objectForInfoDictionaryKey(QStringLiteral("CFBundleIdentifier")).toString();
}

} // namespace platform
