#include "platform/OpenPanel.h"

#include <QFileDialog>
#include <QMutex>
#include <QQueue>

#include "platform/Application.h"
#include "platform/FileManager.h"

namespace platform {

namespace {

struct Answer
{
    int response = OpenPanel::CancelButton;
    QStringList paths;
};

struct Script
{
    QMutex mutex;
    bool scripted = false;
    QQueue<Answer> answers;
    QList<OpenPanelRecord> shown;
};

Script &script()
{
    static Script s;
    return s;
}

OpenPanelRecord recordOf(const OpenPanel &panel, QWidget *sheetWindow)
{
    OpenPanelRecord record;
    record.canChooseFiles = panel.canChooseFiles;
    record.canChooseDirectories = panel.canChooseDirectories;
    record.allowsMultipleSelection = panel.allowsMultipleSelection;
    record.message = panel.message;
    record.directory = panel.directory;
    record.nameFieldStringValue = panel.nameFieldStringValue;
    record.allowedFileTypes = panel.allowedFileTypes;
    record.asSheet = sheetWindow != nullptr;
    record.sheetWindow = sheetWindow ? sheetWindow->objectName() : QString();
    return record;
}

// The dialog gives names whose bytes are not UTF-8 with U+FFFD in place of those bytes; the
// program's paths keep the real bytes.
QStringList systemPaths(const QStringList &chosen)
{
    QStringList paths;
    for (const QString &path : chosen)
        paths.append(pathFromToolkitPath(path));
    return paths;
}

// The scripted answer for a panel, or nothing when scripting is off.
std::optional<Answer> scriptedAnswer(const OpenPanel &panel, QWidget *sheetWindow)
{
    Script &s = script();
    QMutexLocker lock(&s.mutex);
    if (!s.scripted)
        return std::nullopt;
    if (s.answers.isEmpty())
        qFatal("An open panel was shown with no scripted answer (starting in %s)",
            qPrintable(panel.directory));
    s.shown.append(recordOf(panel, sheetWindow));
    return s.answers.dequeue();
}

} // namespace

std::shared_ptr<OpenPanel> OpenPanel::openPanel()
{
    return std::shared_ptr<OpenPanel>(new OpenPanel);
}

OpenPanel::~OpenPanel()
{
    delete m_dialog.data();
}

QFileDialog *OpenPanel::makeDialog(QWidget *parent)
{
    auto *dialog = new QFileDialog(parent);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    if (canChooseDirectories && !canChooseFiles) {
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
    } else {
        dialog->setFileMode(
            allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    if (!message.isEmpty())
        dialog->setWindowTitle(message);
    if (!directory.isEmpty())
        dialog->setDirectory(directory);
    if (!nameFieldStringValue.isEmpty())
        dialog->selectFile(nameFieldStringValue);
    if (!allowedFileTypes.isEmpty()) {
        QStringList patterns;
        for (const QString &type : allowedFileTypes)
            patterns.append(QStringLiteral("*.") + type);
        dialog->setNameFilter(patterns.join(QLatin1Char(' ')));
    }
    return dialog;
}

int OpenPanel::runModal(QWidget *parent)
{
    m_paths.clear();
    if (std::optional<Answer> answer = scriptedAnswer(*this, nullptr)) {
        if (answer->response == OKButton)
            m_paths = answer->paths;
        return answer->response;
    }
    std::unique_ptr<QFileDialog> dialog(makeDialog(parent));
    if (dialog->exec() != QDialog::Accepted)
        return CancelButton;
    m_paths = systemPaths(dialog->selectedFiles());
    return OKButton;
}

void OpenPanel::beginSheetModalForWindow(
    QWidget *window, std::function<void(int)> completionHandler)
{
    m_paths.clear();
    std::shared_ptr<OpenPanel> self = shared_from_this();
    if (std::optional<Answer> answer = scriptedAnswer(*this, window)) {
        performOnMainThread([self, answer = *answer, completionHandler] {
            if (answer.response == OKButton)
                self->m_paths = answer.paths;
            if (completionHandler)
                completionHandler(answer.response);
        });
        return;
    }
    delete m_dialog.data();
    QFileDialog *dialog = makeDialog(window);
    m_dialog = dialog;
    dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    QObject::connect(
        dialog, &QDialog::finished, dialog, [self, dialog, completionHandler](int result) {
            const int response = result == QDialog::Accepted ? OKButton : CancelButton;
            if (response == OKButton)
                self->m_paths = systemPaths(dialog->selectedFiles());
            dialog->deleteLater();
            if (completionHandler)
                completionHandler(response);
        });
    dialog->open();
}

bool OpenPanel::isVisible() const
{
    return m_dialog && m_dialog->isVisible();
}

void OpenPanelResponder::setScripted(bool scripted)
{
    QMutexLocker lock(&script().mutex);
    script().scripted = scripted;
}

bool OpenPanelResponder::isScripted()
{
    QMutexLocker lock(&script().mutex);
    return script().scripted;
}

void OpenPanelResponder::queueChoice(const QStringList &paths)
{
    QMutexLocker lock(&script().mutex);
    script().answers.enqueue({ OpenPanel::OKButton, paths });
}

void OpenPanelResponder::queueCancel()
{
    QMutexLocker lock(&script().mutex);
    script().answers.enqueue({ OpenPanel::CancelButton, {} });
}

int OpenPanelResponder::pendingAnswers()
{
    QMutexLocker lock(&script().mutex);
    return static_cast<int>(script().answers.size());
}

QList<OpenPanelRecord> OpenPanelResponder::shownPanels()
{
    QMutexLocker lock(&script().mutex);
    return script().shown;
}

void OpenPanelResponder::reset()
{
    QMutexLocker lock(&script().mutex);
    script().answers.clear();
    script().shown.clear();
}

} // namespace platform
