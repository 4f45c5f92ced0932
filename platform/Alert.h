#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace platform {

// A modal alert. runModal() answers 1000 for the first button, 1001 for the second and so on.
class Alert
{
public:
    enum Style { Warning, Informational, Critical };
    static constexpr int FirstButtonReturn = 1000;

    QString messageText;
    QString informativeText;
    Style style = Warning;

    void addButtonWithTitle(const QString &title) { m_buttons.append(title); }
    QStringList buttons() const { return m_buttons; }

    int runModal(QWidget *parent = nullptr) const;

private:
    QStringList m_buttons;
};

// Tests queue the answers to the alerts they expect. While scripting is on, an alert with no queued
// answer ends the program with a message instead of blocking on a dialog nobody sees.
class AlertResponder
{
public:
    static void setScripted(bool scripted);
    static bool isScripted();
    static void queueAnswer(int response);
    static int pendingAnswers();
    static QStringList shownMessages(); // message texts of the alerts answered from the script
    static QStringList shownInformativeTexts(); // their informative texts, in the same order
    static void reset();

    // For a program started by a test: when DOVREL_ALERT_ANSWERS is set (answers separated by
    // commas, 1000 for the first button), scripting is on with those answers and each alert so
    // answered is reported on standard output as "alert: <message>".
    static void scriptFromEnvironment();
};

} // namespace platform
