// The image side of the main window: CAPTURE with its prompt, the
// "Continuous Capture" box with START/STOP and the counters (CANCEL is
// disabled while they run), and the File menu's "&Open Image..." and
// "Save Image &As...". It hands every click
// to the engine and shows what the capture family says.
#pragma once

#include "controller.h"

#include <QObject>

class Dialogs;
class QAction;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QWidget;

struct CaptureControls {
    QPushButton *capture = nullptr;
    QCheckBox *continuous = nullptr;
    QPushButton *start = nullptr;
    QLineEdit *success = nullptr;
    QLineEdit *fail = nullptr;
    QPushButton *cancel = nullptr;   // only its enabling
    QAction *openImage = nullptr;
    QAction *saveImage = nullptr;
};

class CaptureActions : public QObject {
    Q_OBJECT
public:
    CaptureActions(QWidget *window, Controller &controller, Dialogs &dialogs, CaptureControls controls);
    // After every change of the engine's view.
    void refresh();

private:
    void capture();
    void openImage();
    void saveImage();

    QWidget *m_window;
    Controller &m_controller;
    CaptureControls m_c;
    Dialogs &m_dialogs;
};
