#include "userdatadialog.h"

#include "controller.h"

#include "corvex/operations/userdata.h"
#include "suite/cp1252.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace corvex;

namespace {

QLineEdit *edit(QWidget *parent, const char *name, int maxLength)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(maxLength);
    return e;
}

} // namespace

UserDataDialog::UserDataDialog(QWidget *parent, Controller &controller) : QDialog(parent), m_controller(controller)
{
    setObjectName("CUserDataDlg");
    setWindowTitle("User Data");
    auto *readGroup = new QGroupBox("Read User Data", this);
    auto *readForm = new QFormLayout(readGroup);
    m_readAddress = edit(readGroup, "edtReadAddress", 4);
    m_readSize = edit(readGroup, "edtReadSize", 4);
    m_readData = edit(readGroup, "edtReadData", 8192);
    m_readData->setReadOnly(true);
    readForm->addRow("Address:", m_readAddress);
    readForm->addRow("Size:", m_readSize);
    readForm->addRow("Data:", m_readData);
    auto *read = new QPushButton("READ USER DATA", readGroup);
    read->setObjectName("btnReadUserData");
    readForm->addRow(read);

    auto *writeGroup = new QGroupBox("Write User Data", this);
    auto *writeForm = new QFormLayout(writeGroup);
    m_writeAddress = edit(writeGroup, "edtWriteAddress", 4);
    m_writeSize = edit(writeGroup, "edtWriteSize", 4);
    m_writeSize->setReadOnly(true);
    m_writeData = edit(writeGroup, "edtWriteData", UserDataFamily::kMaxWrite);
    writeForm->addRow("Address:", m_writeAddress);
    writeForm->addRow("Size:", m_writeSize);
    writeForm->addRow("Data:", m_writeData);
    writeForm->addRow(new QLabel("(Input Max Data Size : 256 byte)", writeGroup));
    auto *write = new QPushButton("WRITE USER DATA", writeGroup);
    write->setObjectName("btnWriteUserData");
    writeForm->addRow(write);

    auto *erase = new QPushButton("ERASE USER DATA BLOCK", this);
    erase->setObjectName("btnEraseUserData");
    auto *close = new QPushButton("CLOSE", this);
    close->setObjectName("btnClose");
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(readGroup);
    layout->addWidget(writeGroup);
    layout->addWidget(erase);
    layout->addWidget(close);

    connect(m_writeData, &QLineEdit::textChanged, this, [this](const QString &t) {
        m_writeSize->setText(QString::number(UserDataFamily::writeSize(suite::cp1252::fromUtf8(t.toStdString()))));
    });
    connect(read, &QPushButton::clicked, this, &UserDataDialog::readClicked);
    connect(write, &QPushButton::clicked, this, &UserDataDialog::writeClicked);
    connect(erase, &QPushButton::clicked, this, &UserDataDialog::eraseClicked);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    m_seen = m_controller.session().family<UserDataFamily>()->reads();
    connect(&m_controller, &Controller::changed, this, &UserDataDialog::dataArrived);
}

int UserDataDialog::field(QLineEdit *e, bool reset)
{
    bool ok = false;
    const int v = e->text().toInt(&ok);
    if (!ok || v < 0 || v > 8191) {
        if (reset)
            e->setText("0");
        return ok && v >= 0 ? v : 0;
    }
    return v;
}

void UserDataDialog::readClicked()
{
    // The other group's boxes are made valid first: all fields are checked together.
    field(m_writeAddress, true);
    const int address = field(m_readAddress, true);
    const int size = field(m_readSize, true);
    if (address >= UserDataFamily::kAreaSize || size >= UserDataFamily::kAreaSize)
        return;
    m_controller.session().act<UserDataFamily>(m_controller.now(),
                                               [&](UserDataFamily &u, Context &c) { u.read(c, address, size); });
    m_controller.afterEvent();
}

void UserDataDialog::writeClicked()
{
    field(m_readAddress, true);
    field(m_readSize, true);
    const int address = field(m_writeAddress, true);
    const std::string bytes = suite::cp1252::fromUtf8(m_writeData->text().toStdString());
    m_controller.session().act<UserDataFamily>(m_controller.now(),
                                               [&](UserDataFamily &u, Context &c) { u.write(c, address, bytes); });
    m_controller.afterEvent();
}

void UserDataDialog::eraseClicked()
{
    for (QLineEdit *e : {m_readAddress, m_readSize, m_readData, m_writeAddress, m_writeSize, m_writeData})
        e->clear();
    m_controller.session().act<UserDataFamily>(m_controller.now(), [](UserDataFamily &u, Context &c) { u.erase(c); });
    m_controller.afterEvent();
}

void UserDataDialog::dataArrived()
{
    const UserDataFamily *u = m_controller.session().family<UserDataFamily>();
    if (u->reads() == m_seen)
        return;
    m_seen = u->reads();
    // The bytes as characters, up to the first zero byte as a text box shows them.
    const std::string &d = u->readData();
    m_readData->setText(QString::fromStdString(suite::cp1252::toUtf8(d.substr(0, d.find('\0')))));
}
