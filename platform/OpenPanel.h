#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QFileDialog;
class QWidget;

namespace platform {

// An open panel: the user chooses files or folders. Shown as a sheet on a window, its end comes
// later from the event loop; run modally, it answers at once. The answer is OKButton (1) or
// CancelButton (0).
class OpenPanel : public std::enable_shared_from_this<OpenPanel>
{
public:
    static constexpr int CancelButton = 0;
    static constexpr int OKButton = 1;

    static std::shared_ptr<OpenPanel> openPanel();
    ~OpenPanel();

    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool allowsMultipleSelection = false;
    QString message;
    QString directory; // where the panel starts; empty: the last place
    QString nameFieldStringValue;
    QStringList allowedFileTypes; // extensions without the dot; empty: any file

    int runModal(QWidget *parent = nullptr);
    // The panel is kept alive until its end has run.
    void beginSheetModalForWindow(QWidget *window, std::function<void(int)> completionHandler);

    QStringList paths() const { return m_paths; } // what was chosen, after OK
    QString path() const { return m_paths.value(0); }

    bool isVisible() const; // a real sheet is showing

private:
    OpenPanel() = default;
    QFileDialog *makeDialog(QWidget *parent);

    QStringList m_paths;
    QPointer<QFileDialog> m_dialog;
};

// What a panel looked like when it was shown, for tests.
struct OpenPanelRecord
{
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool allowsMultipleSelection = false;
    QString message;
    QString directory;
    QString nameFieldStringValue;
    QStringList allowedFileTypes;
    bool asSheet = false;
    QString sheetWindow; // the objectName of the sheet's window
};

// Tests queue the answers to the panels they expect. While scripting is on, a panel takes the next
// answer instead of showing a dialog, and a panel with no queued answer ends the program with a
// message instead of blocking on a dialog nobody sees.
class OpenPanelResponder
{
public:
    static void setScripted(bool scripted);
    static bool isScripted();
    static void queueChoice(const QStringList &paths); // OK with these paths
    static void queueCancel();
    static int pendingAnswers();
    static QList<OpenPanelRecord> shownPanels();
    static void reset();
};

} // namespace platform
