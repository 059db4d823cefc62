// frmPrincipal: the image panel, the ID field, the capture button, the
// status bar and the menus "&Arquivo" and "&Exportação". It shows what the
// session holds and hands it clicks and typing.
#pragma once

#include "vantabiocapture/backends.h"
#include "vantabiocapture/session.h"

#include <QMainWindow>

#include <functional>
#include <map>
#include <memory>

class Dialogs;
class ImagePanel;
class QAction;
class QLabel;
class QLineEdit;
class QPushButton;

// Where the window gets its reader back ends: each maker may give null.
struct ReaderSource {
    std::function<std::unique_ptr<vbc::KelvaneReader>(ReaderWindow *)> kelvane;
    std::function<std::unique_ptr<vbc::SupremaReader>(ReaderWindow *, std::function<vbc::PanelRect()>)> suprema;
};

class MainWindow final : public QMainWindow, private vbc::Host {
    Q_OBJECT
public:
    MainWindow(vbc::Arguments arguments, Dialogs &dialogs, suite::Files &files, vbc::LocalClock &clock,
               const ReaderSource &readers, QWidget *parent = nullptr);
    ~MainWindow() override;

    static QString caption();
    vbc::Session &session() { return *m_session; }
    ImagePanel *panel() const { return m_panel; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void message(vbc::Box box, const std::string &text) override;
    void focusId() override;
    void changed() override;

    void buildMenus();
    void capture();
    vbc::PanelRect panelRect() const;

    Dialogs &m_dialogs;
    ImagePanel *m_panel = nullptr;
    QLineEdit *m_id = nullptr;
    QPushButton *m_capture = nullptr;
    QLabel *m_status = nullptr;
    std::map<vbc::Target, QAction *> m_targets;
    std::unique_ptr<vbc::KelvaneReader> m_kelvane;
    std::unique_ptr<vbc::SupremaReader> m_suprema;
    std::unique_ptr<vbc::Session> m_session;
    bool m_started = false;
    bool m_busy = false;
};
