#include "tests/support/StubTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

#include "platform/PathCodec.h"
#include "platform/Task.h"

namespace testsupport {

namespace {

QString stubProgram()
{
    return QStringLiteral(DOVREL_BUILD_DIR "/tests/stubtool");
}

// The real tool, from the system's standard folders alone.
QString findReal(const QString &name)
{
    return QStandardPaths::findExecutable(
        name, QString::fromLatin1(platform::standardToolSearchPath).split(QLatin1Char(':')));
}

} // namespace

StubTools::StubTools()
    : m_dir(
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/dovrel-stubs-XXXXXX")))
    , m_previousToolFolder(qgetenv("DOVREL_TOOL_FOLDER"))
{
    QDir().mkpath(path() + QStringLiteral("/.config"));
    qputenv("DOVREL_TOOL_FOLDER", platform::encodePath(path()));
}

StubTools::~StubTools()
{
    if (m_previousToolFolder.isNull())
        qunsetenv("DOVREL_TOOL_FOLDER");
    else
        qputenv("DOVREL_TOOL_FOLDER", m_previousToolFolder);
}

void StubTools::add(const QString &name, Then then, const QString &waitForFile)
{
    const QString link = path() + QLatin1Char('/') + name;
    QFile::remove(link);
    QFile::link(stubProgram(), link);
    QByteArray config;
    if (!waitForFile.isEmpty())
        config += "wait " + platform::encodePath(waitForFile) + '\n';
    switch (then) {
    case Then::RunReal: {
        const QString real = findReal(name);
        config += real.isEmpty() ? QByteArray("exit 127\n")
                                 : "run " + platform::encodePath(real) + '\n';
        break;
    }
    case Then::Succeed:
        config += "exit 0\n";
        break;
    case Then::Fail:
        config += "exit 1\n";
        break;
    }
    QFile file(path() + QStringLiteral("/.config/") + name);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(config);
}

void StubTools::addRunning(const QString &name, const QString &program)
{
    const QString link = path() + QLatin1Char('/') + name;
    QFile::remove(link);
    QFile::link(stubProgram(), link);
    QFile file(path() + QStringLiteral("/.config/") + name);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write("run " + platform::encodePath(program) + '\n');
}

void StubTools::failWhenAnArgumentContains(const QString &name, const QByteArray &text)
{
    QFile file(path() + QStringLiteral("/.config/") + name);
    QByteArray config;
    if (file.open(QIODevice::ReadOnly))
        config = file.readAll();
    file.close();
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write("fail-if " + text + '\n' + config);
}

void StubTools::remove(const QString &name)
{
    QFile::remove(path() + QLatin1Char('/') + name);
    QFile::remove(path() + QStringLiteral("/.config/") + name);
}

void StubTools::restrictPathTo(const QStringList &realTools)
{
    for (const QString &tool : realTools) {
        const QString found = findReal(tool);
        const QString link = path() + QLatin1Char('/') + tool;
        if (!found.isEmpty() && !QFileInfo::exists(link) && !QFileInfo(link).isSymLink())
            QFile::link(found, link);
    }
    QFile only(path() + QStringLiteral("/.only"));
    only.open(QIODevice::WriteOnly);
}

QList<StubTools::Call> StubTools::calls() const
{
    QList<Call> calls;
    QFile file(path() + QStringLiteral("/calls.log"));
    if (!file.open(QIODevice::ReadOnly))
        return calls;
    const QByteArray log = file.readAll();
    qsizetype at = 0;
    auto field = [&]() -> QByteArray {
        const qsizetype end = log.indexOf('\0', at);
        if (end < 0) {
            at = log.size();
            return {};
        }
        QByteArray value = log.mid(at, end - at);
        at = end + 1;
        return value;
    };
    while (at < log.size()) {
        Call call;
        call.tool = QString::fromUtf8(field());
        call.workingFolder = field();
        const int count = field().toInt();
        for (int i = 0; i < count && at <= log.size(); ++i) {
            const qsizetype length = field().toLongLong();
            call.arguments.append(log.mid(at, length));
            at += length;
        }
        calls.append(call);
    }
    return calls;
}

QList<QList<QByteArray>> StubTools::callsOf(const QString &tool) const
{
    QList<QList<QByteArray>> found;
    for (const Call &call : calls()) {
        if (call.tool == tool)
            found.append(call.arguments);
    }
    return found;
}

QList<QList<QByteArray>> StubTools::resolvedCallsOf(const QString &tool) const
{
    QList<QList<QByteArray>> found;
    for (const Call &call : calls()) {
        if (call.tool != tool)
            continue;
        QList<QByteArray> arguments;
        for (const QByteArray &argument : call.arguments) {
            if (argument == ".")
                arguments.append(call.workingFolder);
            else if (argument.startsWith("./"))
                arguments.append(call.workingFolder + argument.mid(1));
            else
                arguments.append(argument);
        }
        found.append(arguments);
    }
    return found;
}

void StubTools::clearCalls()
{
    QFile::remove(path() + QStringLiteral("/calls.log"));
}

QString writeScript(const QString &path, const QByteArray &body)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("#!/bin/sh\n" + body);
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QStringList argumentTexts(const QList<QByteArray> &arguments)
{
    QStringList texts;
    for (const QByteArray &argument : arguments)
        texts.append(platform::decodePath(argument));
    return texts;
}

} // namespace testsupport
