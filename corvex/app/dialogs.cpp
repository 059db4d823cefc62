#include "dialogs.h"

#include "imagedialogs.h"

#include "corvex/operations/master.h"
#include "corvex/templatefile.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QDialogButtonBox *okCancel(QDialog &d, bool cancel = true)
{
    auto *buttons = new QDialogButtonBox(cancel ? QDialogButtonBox::Ok | QDialogButtonBox::Cancel
                                                : QDialogButtonBox::Ok,
                                         &d);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("btnOk");
    if (cancel)
        buttons->button(QDialogButtonBox::Cancel)->setObjectName("btnCancel");
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    return buttons;
}

QLineEdit *edit(QWidget *parent, const char *name, bool hidden, int maxLength)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    if (hidden)
        e->setEchoMode(QLineEdit::Password);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

// "MIN files(*.min)|*.min|All files|*.*|" as a file dialog's name filter.
QString templateFilter() { return "MIN files (*.min);;All files (*)"; }

} // namespace

std::optional<int> WidgetDialogs::choose(QWidget *parent, const QString &title, const QString &groupTitle,
                                         const QStringList &choices, int preselected, const std::vector<bool> &enabled)
{
    QDialog d(parent);
    d.setObjectName("CChoiceDlg");
    d.setWindowTitle(title);
    auto *layout = new QVBoxLayout(&d);
    auto *group = new QGroupBox(groupTitle, &d);
    auto *groupLayout = new QVBoxLayout(group);
    QButtonGroup buttons;
    for (int i = 0; i < choices.size(); ++i) {
        auto *b = new QRadioButton(choices[i], group);
        b->setObjectName(QString("optChoice%1").arg(i));
        b->setEnabled(enabled.empty() || (static_cast<std::size_t>(i) < enabled.size() && enabled[static_cast<std::size_t>(i)]));
        b->setChecked(i == preselected);
        buttons.addButton(b, i);
        groupLayout->addWidget(b);
    }
    layout->addWidget(group);
    layout->addWidget(okCancel(d));
    if (d.exec() != QDialog::Accepted || buttons.checkedId() < 0)
        return std::nullopt;
    return buttons.checkedId();
}

std::optional<QString> WidgetDialogs::text(QWidget *parent, const QString &title, const QString &label, bool hidden,
                                           int maxLength)
{
    QDialog d(parent);
    d.setObjectName("CInputDlg");
    d.setWindowTitle(title);
    auto *form = new QFormLayout(&d);
    QLineEdit *e = edit(&d, "edtInput", hidden, maxLength);
    form->addRow(label, e);
    form->addRow(okCancel(d));
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    return e->text();
}

std::optional<std::pair<QString, QString>> WidgetDialogs::idAndPassword(QWidget *parent, const QString &title,
                                                                        const QString &passwordLabel, int idMax,
                                                                        int passwordMax)
{
    QDialog d(parent);
    d.setObjectName("CInputIdPasswordDlg");
    d.setWindowTitle(title);
    auto *form = new QFormLayout(&d);
    QLineEdit *id = edit(&d, "edtFingerprintId", false, idMax);
    QLineEdit *password = edit(&d, "edtPassword", true, passwordMax);
    form->addRow("Fingerprint ID:", id);
    form->addRow(passwordLabel, password);
    form->addRow(okCancel(d));
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    return std::make_pair(id->text(), password->text());
}

bool WidgetDialogs::confirm(QWidget *parent, const QString &text, bool cancel)
{
    QDialog d(parent);
    d.setObjectName("CConfirmDlg");
    d.setWindowTitle("Corvex");
    auto *layout = new QVBoxLayout(&d);
    auto *label = new QLabel(text, &d);
    label->setObjectName("lblText");
    layout->addWidget(label);
    layout->addWidget(okCancel(d, cancel));
    return d.exec() == QDialog::Accepted;
}

std::optional<corvex::EnrolRequest> WidgetDialogs::enrol(QWidget *parent, corvex::Line line)
{
    using corvex::EnrolmentFamily;
    QDialog d(parent);
    d.setObjectName("CRegisterDlg");
    d.setWindowTitle("Register Fingerprint...");
    auto *layout = new QVBoxLayout(&d);
    auto *autoId = new QCheckBox("Auto-generate ID", &d);
    autoId->setObjectName("chkAutoId");
    layout->addWidget(autoId);
    auto *group = new QGroupBox("Edit ID && Password", &d);
    auto *form = new QFormLayout(group);
    QLineEdit *id = edit(group, "edtFingerprintId", false, EnrolmentFamily::maxIdLength(line));
    QLineEdit *password = edit(group, "edtPassword", false, EnrolmentFamily::maxPasswordLength(line));
    form->addRow("Fingerprint ID:", id);
    form->addRow("Password:", password);
    layout->addWidget(group);
    auto *authority = new QGroupBox("Authority:", &d);
    auto *authorityLayout = new QHBoxLayout(authority);
    auto *user = new QRadioButton("User", authority);
    user->setObjectName("optUser");
    user->setChecked(true);
    auto *master = new QRadioButton("Master", authority);
    master->setObjectName("optMaster");
    authorityLayout->addWidget(user);
    authorityLayout->addWidget(master);
    layout->addWidget(authority);
    auto *different = new QCheckBox("Different Finger", &d);
    different->setObjectName("chkDifferentFinger");
    layout->addWidget(different);
    QDialogButtonBox *buttons = okCancel(d);
    layout->addWidget(buttons);
    QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
    auto update = [&] {
        id->setEnabled(!autoId->isChecked());
        password->setEnabled(!autoId->isChecked());
        ok->setEnabled(autoId->isChecked() || !id->text().isEmpty());
    };
    QObject::connect(autoId, &QCheckBox::toggled, &d, update);
    QObject::connect(id, &QLineEdit::textChanged, &d, update);
    update();
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    corvex::EnrolRequest r;
    r.autoId = autoId->isChecked();
    r.id = id->text().toStdString();
    r.password = password->text().toStdString();
    r.authority = master->isChecked() ? 1 : 0;
    r.differentFinger = different->isChecked();
    return r;
}

std::optional<DevicePasswordAnswer> WidgetDialogs::devicePassword(QWidget *parent)
{
    QDialog d(parent);
    d.setObjectName("CDevicePasswordDlg");
    d.setWindowTitle("Device Password");
    auto *form = new QFormLayout(&d);
    QLineEdit *password = edit(&d, "edtNewPassword", true, 15);
    QLineEdit *confirm = edit(&d, "edtConfirmPassword", true, 15);
    form->addRow("New Password:", password);
    form->addRow("Confirm Password:", confirm);
    auto *set = new QPushButton("SET PASSWORD", &d);
    set->setObjectName("btnSetPassword");
    auto *remove = new QPushButton("DELETE PASSWORD", &d);
    remove->setObjectName("btnDeletePassword");
    auto *row = new QHBoxLayout;
    row->addWidget(set);
    row->addWidget(remove);
    form->addRow(row);
    DevicePasswordAnswer answer;
    QObject::connect(set, &QPushButton::clicked, &d, [&] {
        if (auto why = corvex::checkNewPassword(password->text().toStdString(), confirm->text().toStdString())) {
            QMessageBox::warning(&d, "Corvex", QString::fromStdString(*why));
            return;
        }
        answer = {DevicePasswordAnswer::Action::Set, password->text()};
        d.accept();
    });
    QObject::connect(remove, &QPushButton::clicked, &d, [&] {
        if (QMessageBox::question(&d, "Corvex", "Are you sure to delete master password?") != QMessageBox::Yes)
            return;
        answer = {DevicePasswordAnswer::Action::Delete, {}};
        d.accept();
    });
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    return answer;
}

QString WidgetDialogs::openTemplate(QWidget *parent)
{
    return QFileDialog::getOpenFileName(parent, {}, corvex::kTemplateDefaultName, templateFilter());
}

QString WidgetDialogs::saveTemplate(QWidget *parent)
{
    return QFileDialog::getSaveFileName(parent, {}, corvex::kTemplateDefaultName, templateFilter());
}

QString qtFilter(const QString &filter)
{
    const QStringList parts = filter.split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            continue;
        QString pattern = parts[i + 1];
        pattern.replace(';', ' ');
        out << (parts[i].contains('(') ? parts[i] : parts[i] + " (" + pattern + ")");
    }
    return out.join(";;");
}

bool Dialogs::ask(QWidget *parent, QMessageBox::Icon icon, const QString &text)
{
    QMessageBox box(icon, "Corvex", text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName("CQuestionBox");
    return box.exec() == QMessageBox::Yes;
}

QString Dialogs::openFile(QWidget *parent, const FileRequest &request)
{
    const QString start = request.defaultName.startsWith('*') ? QString() : request.defaultName;
    return QFileDialog::getOpenFileName(parent, request.title, start, qtFilter(request.filter));
}

QString Dialogs::saveFile(QWidget *parent, const FileRequest &request)
{
    const QString start = request.defaultName.startsWith('*') ? QString() : request.defaultName;
    return QFileDialog::getSaveFileName(parent, request.title, start, qtFilter(request.filter));
}

bool Dialogs::waitForFinger(QWidget *parent) { return runWaitingPrompt(parent); }

QString Dialogs::openImage(QWidget *parent) { return runImageFileDialog(parent, false); }

QString Dialogs::saveImage(QWidget *parent) { return runImageFileDialog(parent, true); }

QStringList Dialogs::openFiles(QWidget *parent, const FileRequest &request)
{
    const QString start = request.defaultName.startsWith('*') ? QString() : request.defaultName;
    return QFileDialog::getOpenFileNames(parent, request.title, start, qtFilter(request.filter));
}
