#include "platform/TextField.h"

namespace platform {

TextField::TextField(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

void TextField::setStringValue(const QString &value)
{
    m_value = value;
    QString shown = value;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    setText(shown);
}

} // namespace platform
