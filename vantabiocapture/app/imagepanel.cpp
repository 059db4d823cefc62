#include "imagepanel.h"

#include <QPainter>

namespace {
// Largest image a back end may hand over (four times the sensor's).
constexpr int kLargestSide = 2048;
} // namespace

ImagePanel::ImagePanel(QWidget *parent)
    : QFrame(parent)
{
    setObjectName("pnlImagem");
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

void ImagePanel::show(void *context, const unsigned char *pixels, int width, int height)
{
    static_cast<ImagePanel *>(context)->showImage(pixels, width, height);
}

void ImagePanel::showImage(const unsigned char *pixels, int width, int height)
{
    if (!pixels || width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide)
        return;
    // Copied: the back end's buffer is only lent for the call.
    m_image = QImage(pixels, width, height, width, QImage::Format_Grayscale8).copy();
    ++m_frames;
    repaint();
}

void ImagePanel::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (m_image.isNull())
        return;
    QPainter painter(this);
    QRect area = contentsRect();
    QSize size = m_image.size().scaled(area.size(), Qt::KeepAspectRatio);
    QRect target(QPoint(0, 0), size);
    target.moveCenter(area.center());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_image);
}
