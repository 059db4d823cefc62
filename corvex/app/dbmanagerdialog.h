// "DB Manager": the module's user list (Device tab) with deletions, master
// privileges and record downloads, and record files from disk (Host tab)
// to upload. Modeless; the engine's database and records families do the
// exchanges, this window asks the user, reads the record files and writes
// the downloaded ones whole into the program's folder.
#pragma once

#include <QDialog>
#include <QString>

#include <string>
#include <vector>

class Controller;
class Dialogs;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// "Uploading...": the warning, a bar of one step per record and the counter.
class UploadWindow final : public QDialog {
    Q_OBJECT
public:
    explicit UploadWindow(QWidget *parent);
    void show(int done, int total);

signals:
    void closedByUser();

protected:
    void reject() override;

private:
    QProgressBar *m_bar = nullptr;
    QLabel *m_counter = nullptr;
};

class DbManagerDialog final : public QDialog {
    Q_OBJECT
public:
    DbManagerDialog(QWidget *parent, Controller &controller, Dialogs &dialogs);
    ~DbManagerDialog() override;

private:
    bool checkBoxes() const;
    int templateMode() const { return m_templateMode; }
    std::vector<std::string> chosenIds(bool *anyMaster, bool *anyUser) const;
    void message(const QString &text);

    void getList();
    void deleteRecord();
    void deleteAll(unsigned which);
    void setMaster(bool master);
    void download();
    void openRecordFiles(); // the "Open" button (not QDialog::open)
    void upload();
    void clearHost();
    void selectAll(QTreeWidget *list, bool on);

    void engineChanged();
    void refillDevice();
    void writeDownloads();

    Controller &m_controller;
    Dialogs &m_dialogs;
    int m_templateMode = 2;
    bool m_checks = true;
    QTreeWidget *m_device = nullptr;
    QTreeWidget *m_host = nullptr;
    QCheckBox *m_deviceAll = nullptr;
    QCheckBox *m_hostAll = nullptr;
    UploadWindow *m_upload = nullptr;
    int m_revision = -1;
    int m_downloads = 0;
    bool m_busy = false;   // a question of this window is open
};
