#pragma once

#include <QLabel>
#include <QString>

namespace platform {

// A text field that shows a string as the Mac does: a carriage return, alone or before a line
// feed, breaks the line. stringValue() gives back the string exactly as it was set.
class TextField : public QLabel
{
    Q_OBJECT
public:
    explicit TextField(QWidget *parent = nullptr);

    void setStringValue(const QString &value);
    QString stringValue() const { return m_value; }

private:
    QString m_value;
};

} // namespace platform
