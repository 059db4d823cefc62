// The main window: the module's image on the left, the operation buttons on
// the right, the information group and the status line at the bottom, the
// menus, and the model's window title. It shows what the engine's view says
// and hands every click to it.
#pragma once

#include "controller.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>

class QAction;
class QActionGroup;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QCheckBox;
class QDialog;
class MessageWindow;
class CaptureActions;
class RawImageControl;
class FirmwareWindow;
class Dialogs;
class PanelActions;
#include "packettracewindow.h"

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // `dialogs` answers the operations' questions (the real dialogs when null).
    explicit MainWindow(const QString &programFolder, QWidget *parent = nullptr, Dialogs *dialogs = nullptr);
    ~MainWindow() override;

    Controller &controller() { return m_controller; }
    MessageWindow *messageWindow() const { return m_message; }
    PacketTraceWindow *traceWindow() const { return m_trace; }
    FirmwareWindow *firmwareWindow() const;

private:
    void buildMenus();
    QWidget *buildPanel();
    QPushButton *button(const char *name, const char *caption, QWidget *parent);
    void refresh();
    void connectClicked();
    void openSerialDialog();
    void toggleTrace();
    void about();
    void upgradeFirmware();
    void syncFirmware();
    // A tool window of the menus: opened, or brought up when it is open.
    void openTool(const QString &action, const std::function<QDialog *()> &make);

    Controller m_controller;
    std::unique_ptr<Dialogs> m_ownDialogs;
    Dialogs *m_dialogs = nullptr;
    PanelActions *m_actions = nullptr;
    MessageWindow *m_message = nullptr;
    QPointer<PacketTraceWindow> m_trace;
    QPointer<FirmwareWindow> m_firmwareWindow;
    bool m_askingQuit = false;
    std::map<QString, QPointer<QDialog>> m_tools;

    QMenu *m_viewMenu = nullptr;
    QMenu *m_toolsMenu = nullptr;
    QAction *m_general = nullptr;
    QAction *m_minimized = nullptr;
    QAction *m_traceAction = nullptr;
    std::map<std::uint32_t, QAction *> m_devices;
    std::map<QString, QAction *> m_later;   // menu items of operations to come
    std::map<QString, QPushButton *> m_buttons;
    QCheckBox *m_continuous = nullptr;
    RawImageControl *m_image = nullptr;
    CaptureActions *m_captureActions = nullptr;
    QLabel *m_deviceType = nullptr;
    QLabel *m_firmware = nullptr;
    QLabel *m_userCount = nullptr;
    QLabel *m_serialPort = nullptr;
    QLabel *m_baudRate = nullptr;
    QLabel *m_protocol = nullptr;
    QLineEdit *m_status = nullptr;
    int m_imageWidth = 0;
    int m_imageHeight = 0;
};
