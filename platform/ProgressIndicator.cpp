#include "platform/ProgressIndicator.h"

namespace platform {

ProgressIndicator::ProgressIndicator(QWidget *parent)
    : QProgressBar(parent)
{
    setTextVisible(false);
    setRange(0, 1);
    setValue(0);
}

void ProgressIndicator::startAnimation(QObject *sender)
{
    Q_UNUSED(sender);
    m_animating = true;
    setRange(0, 0);
}

void ProgressIndicator::stopAnimation(QObject *sender)
{
    Q_UNUSED(sender);
    m_animating = false;
    setRange(0, 1);
    setValue(0);
}

} // namespace platform
