#include "tests/support/EmptyingFixture.h"

#include <QLineEdit>

#include "app/AppDelegate.h"
#include "autoempty/PPopoverWindowConterller.h"
#include "platform/FileManager.h"

namespace testsupport {

EmptyingFixture::EmptyingFixture(const QStringList &tools)
{
    for (const QString &tool : tools) {
        stubs.add(tool);
        stubs.failWhenAnArgumentContains(tool, "resists");
    }
    removals.failWhenNameContains("resists");
    if (harness.launch())
        app = harness.app();
}

QString EmptyingFixture::trashItem(const QString &name, const QByteArray &bytes)
{
    return root.writeFile(
        QStringLiteral("Users/%1/.Trash/%2").arg(platform::loginName(), name), bytes);
}

QList<QStringList> EmptyingFixture::calls(const QString &tool) const
{
    QList<QStringList> texts;
    for (const auto &call : stubs.resolvedCallsOf(tool))
        texts.append(argumentTexts(call));
    return texts;
}

QStringList EmptyingFixture::removedPaths() const
{
    QStringList paths = removals.removedPaths();
    paths.sort();
    return paths;
}

void EmptyingFixture::protectExtension(const QString &extension)
{
    app->protectViewController->valuelab->setText(extension);
    app->protectViewController->AddValueAction(nullptr);
}

} // namespace testsupport
