#include "imagecontrol.h"

#include <QPainter>

#include <cstring>

namespace {

QList<QRgb> greyPalette()
{
    QList<QRgb> palette;
    palette.reserve(256);
    for (int i = 0; i < 256; ++i)
        palette.push_back(qRgb(i, i, i));
    return palette;
}

} // namespace

RawImageControl::RawImageControl(QWidget *parent) : QLabel(parent)
{
    setObjectName("picImage");
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
}

void RawImageControl::setImage(const std::vector<std::uint8_t> &pixels, int width, int height)
{
    if (width <= 0 || height <= 0
        || pixels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        m_image = QImage();
        update();
        return;
    }
    if (m_image.width() != width || m_image.height() != height) {
        m_image = QImage(width, height, QImage::Format_Indexed8);
        m_image.setColorTable(greyPalette());
        setFixedSize(width, height);
    }
    for (int y = 0; y < height; ++y)
        std::memcpy(m_image.scanLine(y), pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width),
                    static_cast<std::size_t>(width));
    update();
}

void RawImageControl::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);   // the border
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(contentsRect(), m_image);
}
