#include "picture.h"

#include <QImage>
#include <QPixmap>

namespace deskmimic {

Picture::Picture(const QString &name, QSize size, QWidget *parent) : QLabel(parent)
{
    setObjectName(name);
    setFixedSize(size);
    setFrameShape(QFrame::Box);
    setAlignment(Qt::AlignCenter);
    clear();
}

bool Picture::showFile(const QString &path)
{
    QImage image(path);
    if (image.isNull()) {
        clear();
        return false;
    }
    showImage(image);
    return true;
}

void Picture::showImage(const QImage &image)
{
    setPixmap(QPixmap::fromImage(image.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    m_hasImage = true;
}

void Picture::clear()
{
    QPixmap white(size());
    white.fill(Qt::white);
    setPixmap(white);
    m_hasImage = false;
}

} // namespace deskmimic
