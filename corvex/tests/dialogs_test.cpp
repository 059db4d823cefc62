// The real dialogs of the operations: "Register Fingerprint..." (OK only
// with an ID or "Auto-generate ID", the ID's length per line) and "Device
// Password" (both boxes filled and equal before anything is sent).
#include "dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Runs `step` on the modal dialog once it is open.
void whenOpen(const char *name, std::function<void(QDialog &)> step)
{
    QTimer::singleShot(0, [name, step] {
        QTRY_VERIFY(QApplication::activeModalWidget() && QApplication::activeModalWidget()->objectName() == name);
        step(*qobject_cast<QDialog *>(QApplication::activeModalWidget()));
    });
}

QPushButton *ok(QDialog &d) { return d.findChild<QPushButton *>("btnOk"); }

} // namespace

class DialogsTest : public QObject {
    Q_OBJECT
private slots:
    void registerFingerprint()
    {
        WidgetDialogs dialogs;
        bool checked = false;
        whenOpen("CRegisterDlg", [&](QDialog &d) {
            auto *id = d.findChild<QLineEdit *>("edtFingerprintId");
            auto *password = d.findChild<QLineEdit *>("edtPassword");
            QCOMPARE(id->maxLength(), 9);
            QCOMPARE(password->maxLength(), 15);
            QVERIFY(!ok(d)->isEnabled());
            QTest::keyClicks(id, "1234567890");
            QCOMPARE(id->text(), QString("123456789"));   // the tenth character is refused
            QVERIFY(ok(d)->isEnabled());
            id->clear();
            QVERIFY(!ok(d)->isEnabled());
            d.findChild<QCheckBox *>("chkAutoId")->setChecked(true);
            QVERIFY(ok(d)->isEnabled());
            QVERIFY(!id->isEnabled());
            QVERIFY(!password->isEnabled());
            QVERIFY(d.findChild<QRadioButton *>("optUser")->isChecked());
            d.findChild<QRadioButton *>("optMaster")->setChecked(true);
            d.findChild<QCheckBox *>("chkDifferentFinger")->setChecked(true);
            checked = true;
            ok(d)->click();
        });
        const auto r = dialogs.enrol(nullptr, corvex::Line::Vexa10);
        QVERIFY(checked);
        QVERIFY(r);
        QVERIFY(r->autoId);
        QCOMPARE(r->authority, 1u);
        QVERIFY(r->differentFinger);

        whenOpen("CRegisterDlg", [](QDialog &d) {
            QCOMPARE(d.findChild<QLineEdit *>("edtFingerprintId")->maxLength(), 10);
            QCOMPARE(d.findChild<QLineEdit *>("edtPassword")->maxLength(), 16);
            d.reject();
        });
        QVERIFY(!dialogs.enrol(nullptr, corvex::Line::Vexa01));
    }

    void devicePasswordChecksBothBoxes()
    {
        WidgetDialogs dialogs;
        QStringList warnings;
        whenOpen("CDevicePasswordDlg", [&](QDialog &d) {
            auto *set = d.findChild<QPushButton *>("btnSetPassword");
            auto answerWarning = [&] {
                QTimer::singleShot(0, [&] {
                    QTRY_VERIFY(qobject_cast<QMessageBox *>(QApplication::activeModalWidget()));
                    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                    warnings << box->text();
                    box->accept();
                });
            };
            d.findChild<QLineEdit *>("edtNewPassword")->setText("abc");
            answerWarning();
            set->click();
            d.findChild<QLineEdit *>("edtConfirmPassword")->setText("abd");
            answerWarning();
            set->click();
            QVERIFY(d.isVisible());
            d.findChild<QLineEdit *>("edtConfirmPassword")->setText("abc");
            set->click();
        });
        const auto answer = dialogs.devicePassword(nullptr);
        QCOMPARE(warnings, (QStringList{"Please type the password in both boxes",
                                        "The passwords you typed do not match. Please retype the new password in "
                                        "both boxes"}));
        QVERIFY(answer);
        QCOMPARE(answer->password, QString("abc"));
        QVERIFY(answer->action == DevicePasswordAnswer::Action::Set);
    }
};

QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
