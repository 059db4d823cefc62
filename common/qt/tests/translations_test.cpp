// Qt's dialogs speak Portuguese once the translations are installed.
#include "suite/qt/translations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QPushButton>
#include <QtTest>

class TranslationsTest : public QObject {
    Q_OBJECT
private slots:
    void fileDialogAndQuestionsInPortuguese()
    {
        if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_pt_BR.qm"))
            QSKIP("Qt's Brazilian Portuguese translations are not installed (qt6-translations-l10n)");
        QVERIFY(suite::installTranslations(*QCoreApplication::instance()));
        QCOMPARE(QLocale().name(), QString("pt_BR"));

        // The file dialog's own widgets: no English caption is left.
        QFileDialog dialog(nullptr, "Abrir arquivo", QDir::tempPath());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        QStringList texts;
        for (auto *label : dialog.findChildren<QLabel *>())
            texts << label->text();
        for (auto *button : dialog.findChildren<QPushButton *>())
            texts << button->text();
        for (const char *english : {"Look in:", "File name:", "&Open", "Cancel", "Files of type:"})
            QVERIFY2(!texts.contains(english), qPrintable(texts.join(" | ")));
        QVERIFY2(texts.contains(QString::fromUtf8("&Abrir")), qPrintable(texts.join(" | ")));

        // The overwrite question of a save dialog and the standard buttons.
        QString overwrite = QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?");
        QVERIFY2(!overwrite.contains("already exists"), qPrintable(overwrite));
        QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel);
        QCOMPARE(box.button(QDialogButtonBox::Yes)->text().remove('&'), QString("Sim"));
        QCOMPARE(box.button(QDialogButtonBox::No)->text().remove('&'), QString::fromUtf8("Não"));
    }
};

QTEST_MAIN(TranslationsTest)
#include "translations_test.moc"
