// A picture box: white without an image, else the image scaled to fit.
#pragma once

#include <QLabel>

namespace deskmimic {

class Picture : public QLabel {
    Q_OBJECT
public:
    Picture(const QString &name, QSize size, QWidget *parent = nullptr);
    // Loads an image file; false (and white) when it cannot be read.
    bool showFile(const QString &path);
    void showImage(const QImage &image);
    void clear();
    bool hasImage() const { return m_hasImage; }

private:
    bool m_hasImage = false;
};

} // namespace deskmimic
