// The progress window "Upgrading..." of a firmware update: the warning (or,
// while the last block is on its way, the caution), a bar with the share of
// blocks acknowledged, and CANCEL. It shows what the engine's firmware
// progress says; CANCEL and the close box ask the engine, which refuses
// them on the last block.
#pragma once

#include "corvex/operations/firmware.h"

#include <QDialog>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

class FirmwareWindow final : public QDialog {
    Q_OBJECT
public:
    // `closeRequest` returns false when the window must stay.
    FirmwareWindow(QWidget *parent, std::function<bool()> closeRequest);

    void show(const corvex::FirmwareFamily::Progress &progress);

protected:
    // CANCEL, Esc and the close box all come here.
    void reject() override;

private:
    std::function<bool()> m_closeRequest;
    QLabel *m_text = nullptr;
    QProgressBar *m_bar = nullptr;
    QPushButton *m_cancel = nullptr;
};
