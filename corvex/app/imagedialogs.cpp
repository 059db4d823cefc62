#include "imagedialogs.h"

#include "waitingdialog.h"

#include "corvex/imagefiles.h"

#include <QFileDialog>
#include <QStringList>

QString imageNameFilters(const char *filter)
{
    const QStringList parts = QString::fromLatin1(filter).split('|', Qt::SkipEmptyParts);
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        if (patterns == "*.*")
            patterns = "*";
        QString caption = parts[i];
        // The caption already shows its pattern, e.g. "RAW files(*.raw)".
        filters << (caption.contains('(') ? caption.left(caption.indexOf('(')) : caption) + " (" + patterns + ")";
    }
    return filters.join(";;");
}

bool runWaitingPrompt(QWidget *parent)
{
    WaitingDialog dialog(parent);
    return dialog.exec() == QDialog::Accepted;
}

QString runImageFileDialog(QWidget *parent, bool save)
{
    const auto mode = save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen;
    QFileDialog dialog(parent);
    dialog.setObjectName(mode == QFileDialog::AcceptOpen ? "dlgOpenImage" : "dlgSaveImage");
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilters(imageNameFilters(corvex::kImageFilter).split(";;"));
    dialog.selectFile(QString::fromLatin1(corvex::kImageDefaultName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}
