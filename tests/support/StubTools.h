#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace testsupport {

// System tools replaced by stubs that record their argument vectors (bytes as they came) and then
// run the real tool, succeed, or fail. While it lives, DOVREL_TOOL_FOLDER names the stub folder,
// which the platform's tool lookup searches before the standard folders, so that tools started by
// this process and by its children meet the stubs.
class StubTools
{
public:
    enum class Then { RunReal, Succeed, Fail };

    StubTools();
    ~StubTools();

    // A stub for the tool `name`. waitForFile: the stub blocks until that file exists before it
    // goes on (at most a minute); "{name}" in it stands for the last name of the last argument.
    void add(const QString &name, Then then = Then::RunReal, const QString &waitForFile = {});

    // A stub for `name` that records the call and then runs `program` with the same arguments.
    void addRunning(const QString &name, const QString &program);
    // After add(): a call of `name` with an argument that contains `text` fails (exit 1) without
    // going on, so that its item resists even for root.
    void failWhenAnArgumentContains(const QString &name, const QByteArray &text);

    void remove(const QString &name); // the stub goes: the tool is what the search path gives

    // Makes the stubs and links to just these real tools the only tools there are, so that every
    // other one (srm, chflags, tmutil, ...) is absent.
    void restrictPathTo(const QStringList &realTools);

    struct Call
    {
        QString tool;
        QByteArray workingFolder; // where the tool ran
        QList<QByteArray> arguments;
    };
    QList<Call> calls() const; // in the order they were made
    QList<QList<QByteArray>> callsOf(const QString &tool) const;
    // As callsOf, with an argument "." or "./name" taken as the working folder or an entry of it.
    QList<QList<QByteArray>> resolvedCallsOf(const QString &tool) const;
    void clearCalls();

    QString path() const { return m_dir->path(); }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_previousToolFolder;
};

// Writes an executable shell script ("#!/bin/sh" and the body); returns its path, empty on failure.
QString writeScript(const QString &path, const QByteArray &body);

// Arguments as text, for comparisons and messages.
QStringList argumentTexts(const QList<QByteArray> &arguments);

} // namespace testsupport
