#include "platform/Alert.h"

#include <QMessageBox>
#include <QMutex>
#include <QPushButton>
#include <QQueue>

#include <cstdio>

namespace platform {

namespace {
struct Script
{
    QMutex mutex;
    bool scripted = false;
    bool reportOnStandardOutput = false;
    QQueue<int> answers;
    QStringList shown;
    QStringList shownInformative;
};

Script &script()
{
    static Script s;
    return s;
}
} // namespace

int Alert::runModal(QWidget *parent) const
{
    {
        Script &s = script();
        QMutexLocker lock(&s.mutex);
        if (s.scripted) {
            if (s.answers.isEmpty())
                qFatal("An alert was shown with no scripted answer: %s", qPrintable(messageText));
            s.shown.append(messageText);
            s.shownInformative.append(informativeText);
            if (s.reportOnStandardOutput) {
                std::printf("alert: %s\n", messageText.toUtf8().constData());
                std::fflush(stdout);
            }
            return s.answers.dequeue();
        }
    }
    QMessageBox box(parent);
    box.setText(messageText);
    box.setInformativeText(informativeText);
    box.setIcon(style == Critical
            ? QMessageBox::Critical
            : (style == Informational ? QMessageBox::Information : QMessageBox::Warning));
    QList<QAbstractButton *> buttons;
    const QStringList titles
        = m_buttons.isEmpty() ? QStringList { QStringLiteral("OK") } : m_buttons;
    for (int i = 0; i < titles.size(); ++i)
        buttons.append(box.addButton(
            titles.at(i), i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    box.exec();
    const int index = static_cast<int>(buttons.indexOf(box.clickedButton()));
    return FirstButtonReturn + (index < 0 ? 1 : index);
}

void AlertResponder::setScripted(bool scripted)
{
    QMutexLocker lock(&script().mutex);
    script().scripted = scripted;
}

bool AlertResponder::isScripted()
{
    QMutexLocker lock(&script().mutex);
    return script().scripted;
}

void AlertResponder::queueAnswer(int response)
{
    QMutexLocker lock(&script().mutex);
    script().answers.enqueue(response);
}

int AlertResponder::pendingAnswers()
{
    QMutexLocker lock(&script().mutex);
    return static_cast<int>(script().answers.size());
}

QStringList AlertResponder::shownMessages()
{
    QMutexLocker lock(&script().mutex);
    return script().shown;
}

QStringList AlertResponder::shownInformativeTexts()
{
    QMutexLocker lock(&script().mutex);
    return script().shownInformative;
}

void AlertResponder::scriptFromEnvironment()
{
    const QByteArray answers = qgetenv("DOVREL_ALERT_ANSWERS");
    if (answers.isEmpty())
        return;
    QMutexLocker lock(&script().mutex);
    script().scripted = true;
    script().reportOnStandardOutput = true;
    for (const QByteArray &answer : answers.split(','))
        script().answers.enqueue(answer.trimmed().toInt());
}

void AlertResponder::reset()
{
    QMutexLocker lock(&script().mutex);
    script().answers.clear();
    script().shown.clear();
    script().shownInformative.clear();
}

} // namespace platform
