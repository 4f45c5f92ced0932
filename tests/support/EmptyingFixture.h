#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "tests/support/AppHarness.h"
#include "tests/support/EraseRecorder.h"
#include "tests/support/StubTools.h"
#include "tests/support/TestEnvironment.h"

class AppDelegate;

namespace testsupport {

// Dovrel launched on a fresh Mac root with stub tools that run the real ones, and with its removals
// and flag clearings recorded, except that a call or a removal naming an item whose name holds
// "resists" fails and leaves it: what the emptying tests share.
class EmptyingFixture
{
public:
    explicit EmptyingFixture(const QStringList &tools);

    bool launched() const { return app != nullptr; }
    QString trashItem(const QString &name, const QByteArray &bytes = "x");
    // Argument vectors as text, "." and "./name" taken as the working folder or an entry of it.
    QList<QStringList> calls(const QString &tool) const;
    // The paths the removals were asked for, sorted; the flag clearings in order.
    QStringList removedPaths() const;
    QStringList flagClearings() const { return removals.flagClearedPaths(); }
    // Adds an extension entry as the protection window does.
    void protectExtension(const QString &extension);

    TempMacRoot root;
    StubTools stubs;
    RemovalRecorder removals;
    AppHarness harness;
    AppDelegate *app = nullptr;
};

} // namespace testsupport
