#include "app/WKCustomeWindow.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/ImageView.h"
#include "platform/Window.h"

WKCustomeWindow::WKCustomeWindow(QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint)
{
    headerView = new ZHHeaderView(this);
    headerView->setGeometry(0, 0, width(), ZHHeaderView::kHeight);
    headerView->lower();
    setAttribute(Qt::WA_TranslucentBackground, false);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    // Content begins below the header strip.
    setContentsMargins(0, ZHHeaderView::kHeight, 0, 0);
}

void WKCustomeWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    headerView->setGeometry(0, 0, width(), ZHHeaderView::kHeight);
    headerView->lower();
}

void WKCustomeWindow::showEvent(QShowEvent *event)
{
    // Without a title bar the window manager may leave it in a corner: it first shows centred.
    if (!m_placed && isWindow()) {
        m_placed = true;
        adjustSize();
        platform::center(this);
    }
    QWidget::showEvent(event);
}

void WKCustomeWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && isWindow()) {
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void WKCustomeWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragOffset && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - *m_dragOffset);
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void WKCustomeWindow::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragOffset.reset();
    QWidget::mouseReleaseEvent(event);
}

ZHHeaderView::ZHHeaderView(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents); // a drag on the strip moves the window
}

void ZHHeaderView::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    if (headImage.isNull())
        headImage = platform::imageNamed(QStringLiteral("whiteimage.png"));
    if (headImage.isNull())
        return;
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(rect(), headImage);
}
