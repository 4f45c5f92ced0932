#pragma once

#include <QProgressBar>

namespace platform {

// A spinner while it animates (an indeterminate bar), or a determinate bar.
class ProgressIndicator : public QProgressBar
{
    Q_OBJECT
public:
    explicit ProgressIndicator(QWidget *parent = nullptr);

    void startAnimation(QObject *sender);
    void stopAnimation(QObject *sender);
    bool isAnimating() const { return m_animating; }

private:
    bool m_animating = false;
};

} // namespace platform
