#include "tests/support/XDisplay.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

namespace testsupport {

namespace {

QString runTool(const QString &program, const QStringList &arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(10000) || tool.exitStatus() != QProcess::NormalExit
        || tool.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(tool.readAllStandardOutput());
}

// The root window's children, the topmost first as xwininfo lists them, each with every window
// it holds (itself included).
QList<QList<WId>> rootChildrenTopFirst()
{
    static const QRegularExpression line(QStringLiteral("^( +)(0x[0-9a-f]+) "));
    const QString tree
        = runTool(QStringLiteral("xwininfo"), { QStringLiteral("-root"), QStringLiteral("-tree") });
    QList<QList<WId>> children;
    qsizetype childIndent = -1; // the root's children are the least indented windows
    for (const QString &text : tree.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = line.match(text);
        if (!match.hasMatch())
            continue;
        const qsizetype indent = match.capturedLength(1);
        const WId window = match.captured(2).toULongLong(nullptr, 16);
        if (childIndent < 0 || indent <= childIndent) {
            childIndent = indent;
            children.append(QList<WId> { window });
        } else {
            children.last().append(window);
        }
    }
    return children;
}

} // namespace

QString missingProgram(const QStringList &programs)
{
    for (const QString &program : programs) {
        if (QStandardPaths::findExecutable(program).isEmpty())
            return program;
    }
    return {};
}

bool rerunUnderVirtualDisplay(const char *marker)
{
    // The function, and of a data-driven one the current row only.
    QString currentTest = QLatin1String(QTest::currentTestFunction());
    if (const char *row = QTest::currentDataTag(); row && *row)
        currentTest += QLatin1Char(':') + QLatin1String(row);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QStandardPaths::findExecutable(QStringLiteral("xvfb-run")),
        { QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1024x640x24"),
            QCoreApplication::applicationFilePath(), currentTest, QLatin1String(marker) });
    return child.waitForFinished(240000) && child.exitStatus() == QProcess::NormalExit
        && child.exitCode() == 0;
}

bool startedUnderVirtualDisplay(int &argc, char **argv, const char *marker)
{
    if (argc < 2 || qstrcmp(argv[argc - 1], marker) != 0)
        return false;
    qputenv("QT_QPA_PLATFORM", "xcb");
    argv[--argc] = nullptr;
    return true;
}

void endProgram(QProcess &program)
{
    if (program.state() == QProcess::NotRunning)
        return;
    program.terminate();
    program.waitForFinished(5000);
}

QString windowInfo(WId window, const QStringList &options)
{
    return runTool(QStringLiteral("xwininfo"),
        QStringList { QStringLiteral("-id"), QString::number(window) } + options);
}

WId parentWindow(WId window)
{
    static const QRegularExpression parent(QStringLiteral("Parent window id: (0x[0-9a-f]+)"));
    const QRegularExpressionMatch match
        = parent.match(windowInfo(window, { QStringLiteral("-children") }));
    return match.hasMatch() ? match.captured(1).toULongLong(nullptr, 16) : 0;
}

qint64 windowPid(WId window)
{
    const QString out = runTool(QStringLiteral("xprop"),
        { QStringLiteral("-id"), QString::number(window), QStringLiteral("_NET_WM_PID") });
    return out.section(QLatin1Char('='), 1).trimmed().toLongLong();
}

bool isViewable(WId window)
{
    return windowInfo(window).contains(QStringLiteral("Map State: IsViewable"));
}

bool stackedAbove(QWidget *upper, QWidget *lower)
{
    // Everything this program asked of the X server has reached it before xwininfo asks.
    QCoreApplication::processEvents();
    QGuiApplication::sync();
    const QList<QList<WId>> children = rootChildrenTopFirst();
    const auto place = [&children](WId window) {
        for (qsizetype i = 0; i < children.size(); ++i) {
            if (children.at(i).contains(window))
                return i;
        }
        return qsizetype(-1);
    };
    const qsizetype upperAt = place(upper->winId());
    const qsizetype lowerAt = place(lower->winId());
    return upperAt >= 0 && lowerAt >= 0 && upperAt < lowerAt;
}

} // namespace testsupport
