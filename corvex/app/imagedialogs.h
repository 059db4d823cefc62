// The questions of the image operations: the capture prompt and the image
// file dialogs, behind one small interface so tests answer them.
#pragma once

#include <QString>

class QWidget;

class ImageDialogs {
public:
    virtual ~ImageDialogs() = default;
    // The capture prompt "Waiting": true on OK.
    virtual bool waitForFinger(QWidget *parent) = 0;
    // "&Open Image..." and "Save Image &As...": a path, empty when cancelled.
    virtual QString openImage(QWidget *parent) = 0;
    virtual QString saveImage(QWidget *parent) = 0;
};

class WidgetImageDialogs final : public ImageDialogs {
public:
    bool waitForFinger(QWidget *parent) override;
    QString openImage(QWidget *parent) override;
    QString saveImage(QWidget *parent) override;
};

// "Caption(*.x)|*.x|...|All files|*.*|" as a file dialog's name filters.
QString imageNameFilters(const char *filter);
