#pragma once

#include <QImage>
#include <QWidget>

namespace platform {

// Shows an image, scaled as the scaling mode says.
class ImageView : public QWidget
{
    Q_OBJECT
public:
    enum Scaling { ScaleProportionallyDown, ScaleAxesIndependently, ScaleNone };

    explicit ImageView(QWidget *parent = nullptr);

    void setImage(const QImage &image);
    QImage image() const { return m_image; }
    void setImageScaling(Scaling scaling);
    Scaling imageScaling() const { return m_scaling; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    Scaling m_scaling = ScaleProportionallyDown;
};

// Loads a named image from the main bundle's Resources/images (or Resources); a name without an
// extension stands for its PNG file. Null when missing.
QImage imageNamed(const QString &name);

} // namespace platform
