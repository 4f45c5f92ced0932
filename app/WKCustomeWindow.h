#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <optional>

class ZHHeaderView;

// The borderless windows of the guide and of the Full Disk Access hint: white, without a title
// bar, moved by dragging their background, with a header strip along the top behind their content.
class WKCustomeWindow : public QWidget
{
    Q_OBJECT
public:
    explicit WKCustomeWindow(
        QWidget *parent = nullptr); // initWithContentRect:styleMask:backing:defer:

    ZHHeaderView *headerView = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::optional<QPoint> m_dragOffset; // pointer minus window origin while dragging
    bool m_placed = false;
};

// The header strip: the image "whiteimage.png", scaled into the view.
class ZHHeaderView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 25;
    explicit ZHHeaderView(QWidget *parent = nullptr);

    QImage headImage; // none until first drawn

protected:
    void paintEvent(QPaintEvent *event) override; // drawRect:
};
