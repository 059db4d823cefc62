// The image control: the module's image drawn through a 256-entry grey
// palette, stretched to the client area inside a sunken border. It is sized
// to the model's image width and height.
#pragma once

#include <QImage>
#include <QLabel>

#include <cstdint>
#include <vector>

class RawImageControl : public QLabel {
    Q_OBJECT
public:
    explicit RawImageControl(QWidget *parent);

    // Copies the buffer (width x height bytes, top row first); resizes the
    // control when the geometry changes.
    void setImage(const std::vector<std::uint8_t> &pixels, int width, int height);
    const QImage &image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
};
