#include "platform/LoginItems.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/Bundle.h"
#include "platform/Task.h"

namespace platform {

namespace {

QString unescapeStringValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out.append(c);
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's':
            out.append(QLatin1Char(' '));
            break;
        case 'n':
            out.append(QLatin1Char('\n'));
            break;
        case 't':
            out.append(QLatin1Char('\t'));
            break;
        case 'r':
            out.append(QLatin1Char('\r'));
            break;
        default:
            out.append(next); // "\\" and any other escaped character stand for themselves
        }
    }
    return out;
}

// The Exec value of the [Desktop Entry] group; null when there is none.
QString execValueOf(const QByteArray &entry)
{
    bool inMainGroup = false;
    const QList<QByteArray> lines = entry.split('\n');
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('[')) {
            inMainGroup = trimmed == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup || trimmed.startsWith('#'))
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals < 0 || line.left(equals).trimmed() != "Exec")
            continue;
        return unescapeStringValue(QString::fromUtf8(line.mid(equals + 1)).trimmed());
    }
    return {};
}

// The bundle folder around a program in <bundle>/Contents/MacOS, else the program itself.
QString bundleOfProgram(const QString &program)
{
    const QString marker = QStringLiteral("/Contents/MacOS/");
    const qsizetype at = program.lastIndexOf(marker);
    if (at > 0 && !program.mid(at + marker.size()).contains(QLatin1Char('/')))
        return program.left(at);
    return program;
}

// What a desktop entry starts, as Item::resolvedPath says; empty when it cannot be resolved.
QString resolveEntry(const QFileInfo &info)
{
    QFile file(info.filePath());
    // Only a regular file is opened: a FIFO named like an entry would block the read.
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    const QString program = programOfDesktopEntryExec(execValueOf(file.read(1 << 20)));
    return program.startsWith(QLatin1Char('/')) ? bundleOfProgram(QDir::cleanPath(program))
                                                : QString();
}

// The entry a bundle is written to: its own entry under the usual name or one of the numbered
// names after it, else the first of those names that is free. An entry that starts something
// else (another copy, another program) or cannot be resolved keeps its name. Empty when every
// name is taken.
QString entryPathForBundle(
    const QString &folder, const QString &identifier, const QString &bundlePath)
{
    constexpr int kNames = 100;
    const auto nameAt = [&](int n) {
        return folder + QLatin1Char('/') + identifier
            + (n == 1 ? QString() : QStringLiteral("-%1").arg(n)) + QStringLiteral(".desktop");
    };
    const QString bundle = QDir::cleanPath(bundlePath);
    QString firstFree;
    for (int n = 1; n <= kNames; ++n) {
        const QFileInfo info(nameAt(n));
        if (!info.exists() && !info.isSymLink()) {
            if (firstFree.isEmpty())
                firstFree = info.filePath();
        } else if (resolveEntry(info) == bundle) {
            return info.filePath();
        }
    }
    return firstFree;
}

// NAME=VALUE, NAME made of letters, digits and "_" and not beginning with a digit.
bool isEnvironmentAssignment(const QString &argument)
{
    const qsizetype equals = argument.indexOf(QLatin1Char('='));
    if (equals <= 0 || argument.at(0).isDigit())
        return false;
    for (qsizetype i = 0; i < equals; ++i) {
        const QChar c = argument.at(i);
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_'))
            return false;
    }
    return true;
}

bool isValidUtf16(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 == text.size() || !text.at(i + 1).isLowSurrogate())
                return false;
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

} // namespace

QString desktopEntryExecValue(const QStringList &arguments)
{
    // Each argument inside double quotes, where \ " ` $ each take a backslash and % is doubled
    // for field codes; the arguments joined by blanks.
    QString quoted;
    for (const QString &argument : arguments) {
        if (argument.isEmpty())
            return {};
        if (!quoted.isEmpty())
            quoted.append(QLatin1Char(' '));
        quoted.append(QLatin1Char('"'));
        for (const QChar c : argument) {
            if (c == QLatin1Char('\\') || c == QLatin1Char('"') || c == QLatin1Char('`')
                || c == QLatin1Char('$'))
                quoted.append(QLatin1Char('\\'));
            if (c == QLatin1Char('%'))
                quoted.append(QLatin1Char('%'));
            quoted.append(c);
        }
        quoted.append(QLatin1Char('"'));
    }
    // Then the string-value escapes of the file format.
    QString value;
    for (const QChar c : std::as_const(quoted)) {
        switch (c.unicode()) {
        case '\\':
            value.append(QStringLiteral("\\\\"));
            break;
        case '\n':
            value.append(QStringLiteral("\\n"));
            break;
        case '\t':
            value.append(QStringLiteral("\\t"));
            break;
        case '\r':
            value.append(QStringLiteral("\\r"));
            break;
        default:
            value.append(c);
        }
    }
    return value;
}

QString desktopEntryExecValue(const QString &programPath)
{
    return desktopEntryExecValue(QStringList { programPath });
}

QStringList argumentsOfDesktopEntryExec(const QString &execValue)
{
    QStringList arguments;
    qsizetype i = 0;
    for (;;) {
        while (i < execValue.size() && execValue.at(i) == QLatin1Char(' '))
            ++i;
        if (i == execValue.size())
            return arguments;
        QString argument;
        if (execValue.at(i) == QLatin1Char('"')) {
            for (++i;; ++i) {
                if (i == execValue.size())
                    return {}; // no closing quote
                const QChar c = execValue.at(i);
                if (c == QLatin1Char('"'))
                    break;
                if (c == QLatin1Char('\\')) {
                    if (++i == execValue.size())
                        return {};
                    argument.append(execValue.at(i));
                    continue;
                }
                argument.append(c);
            }
            ++i;
        } else {
            while (i < execValue.size() && execValue.at(i) != QLatin1Char(' '))
                argument.append(execValue.at(i++));
        }
        argument.replace(QStringLiteral("%%"), QStringLiteral("%"));
        arguments.append(argument);
    }
}

QString programOfDesktopEntryExec(const QString &execValue)
{
    const QStringList arguments = argumentsOfDesktopEntryExec(execValue);
    qsizetype at = 0;
    // "env NAME=VALUE... program" starts the program with those variables set.
    if (!arguments.isEmpty()
        && (arguments.first() == QLatin1String("env")
            || arguments.first().endsWith(QLatin1String("/env")))) {
        for (at = 1; at < arguments.size() && isEnvironmentAssignment(arguments.at(at)); ++at) { }
    }
    return arguments.value(at);
}

QString LoginItems::autostartFolder()
{
    QString config = QFile::decodeName(qgetenv("XDG_CONFIG_HOME"));
    if (config.isEmpty() || !config.startsWith(QLatin1Char('/')))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart");
}

bool LoginItems::insertBundle(const QString &bundlePath, const Environment &environment)
{
    Bundle bundle(bundlePath);
    const QString identifier = bundle.bundleIdentifier();
    const QString program = bundle.executablePath();
    if (identifier.isEmpty() || identifier.contains(QLatin1Char('/')) || program.isEmpty()
        || !isValidUtf16(program))
        return false;
    QStringList command;
    if (!environment.isEmpty()) {
        const QString env = systemToolPath(QStringLiteral("env"));
        if (env.isEmpty())
            return false;
        command << env;
        for (const auto &[variable, value] : environment) {
            const QString assignment = variable + QLatin1Char('=') + value;
            if (!isEnvironmentAssignment(assignment) || variable.contains(QLatin1Char('='))
                || !isValidUtf16(value) || value.contains(QChar(0)))
                return false;
            command << assignment;
        }
    }
    command << program;
    QString name = bundle.objectForInfoDictionaryKey(QStringLiteral("CFBundleName")).toString();
    if (name.isEmpty())
        name = identifier;
    name.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));

    const QString folder = autostartFolder();
    if (!QDir().mkpath(folder))
        return false;
    const QString entryPath = entryPathForBundle(folder, identifier, bundlePath);
    if (entryPath.isEmpty())
        return false;
    QSaveFile file(entryPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=%1\n"
                                         "Exec=%2\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(name, desktopEntryExecValue(command));
    file.write(entry.toUtf8());
    return file.commit();
}

QList<LoginItems::Item> LoginItems::snapshot()
{
    QList<Item> items;
    const QDir folder(autostartFolder());
    const QFileInfoList entries
        = folder.entryInfoList({ QStringLiteral("*.desktop") }, QDir::Files, QDir::Name);
    for (const QFileInfo &info : entries)
        items.append({ info.filePath(), resolveEntry(info) });
    return items;
}

bool LoginItems::removeItem(const Item &item)
{
    return QFile::remove(item.entryPath);
}

} // namespace platform
