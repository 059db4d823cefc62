#include "serialcommdialog.h"

#include "corvex/commands.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// COM1 to COM4 as on the original machines, and a few more for adapters.
constexpr int kPorts = 16;
} // namespace

SerialCommDialog::SerialCommDialog(QWidget *parent, int comPort, int baud, std::function<void(int)> setBaudRate,
                                   std::function<void(int)> setComPort)
    : QDialog(parent)
{
    setObjectName("CSerialCommDlg");
    setWindowTitle("Serial Communication");
    setModal(true);
    auto *group = new QGroupBox("Setup Information", this);
    group->setObjectName("grpSetup");
    m_baud = new QComboBox(group);
    m_baud->setObjectName("cmbBaudRate");
    m_baud->addItems({"115200", "57600", "38400", "19200", "14400", "9600"});
    m_baud->setCurrentIndex(corvex::dialogIndex(baud));
    m_port = new QComboBox(group);
    m_port->setObjectName("cmbPort");
    for (int i = 1; i <= std::max(kPorts, comPort); ++i)
        m_port->addItem(QString("COM%1").arg(i));
    m_port->setCurrentIndex(comPort >= 1 ? comPort - 1 : 0);
    auto *form = new QFormLayout(group);
    form->addRow("Baud Rate", m_baud);
    form->addRow("Port", m_port);

    auto *setBaud = new QPushButton("SET BAUD RATE", this);
    setBaud->setObjectName("btnSetBaudRate");
    auto *setPort = new QPushButton("SET COM PORT", this);
    setPort->setObjectName("btnSetComPort");
    auto *close = new QPushButton("CLOSE", this);
    close->setObjectName("btnClose");
    for (auto *b : {setBaud, setPort, close})
        b->setAutoDefault(false);
    connect(setBaud, &QPushButton::clicked, this, [this, setBaudRate] { setBaudRate(m_baud->currentIndex()); });
    connect(setPort, &QPushButton::clicked, this, [this, setComPort] { setComPort(m_port->currentIndex()); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(setBaud);
    buttons->addWidget(setPort);
    buttons->addWidget(close);
    buttons->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
}
