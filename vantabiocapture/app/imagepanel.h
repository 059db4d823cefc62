// pnlImagem: the finger as the reader back end shows it. A back end draws
// through the ReaderWindow this panel hands out, during its own call, so the
// panel repaints at once instead of waiting for the event loop.
#pragma once

#include "vantabiocapture/reader_window.h"

#include <QFrame>
#include <QImage>

class ImagePanel final : public QFrame {
    Q_OBJECT
public:
    explicit ImagePanel(QWidget *parent = nullptr);

    ReaderWindow *readerWindow() { return &m_window; }
    const QImage &image() const { return m_image; }
    // Frames shown since the panel was made.
    int framesShown() const { return m_frames; }
    void showImage(const unsigned char *pixels, int width, int height);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static void show(void *context, const unsigned char *pixels, int width, int height);

    ReaderWindow m_window{this, &ImagePanel::show};
    QImage m_image;
    int m_frames = 0;
};
