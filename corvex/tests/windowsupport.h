// What the window tests share: a program folder in a temporary directory
// with its settings file and COM1 link, the module simulator started on
// that link and stopped at the end, and lookups of the window's controls.
#pragma once

#include "process.h"

#include "corvex/settings.h"
#include "suite/fileio.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr int kConnectWait = 15000;   // the whole speed search is about 5 s

struct Simulator {
    suitetest::Child child;
    ~Simulator()
    {
        if (child.pid > 0)
            suitetest::stop(child);
    }
};

class Folder {
public:
    Folder() { QDir(m_dir.path()).mkpath("dosdevices"); }
    QString path() const { return m_dir.path(); }
    std::string file(const char *name) const { return QDir(m_dir.path()).filePath(name).toStdString(); }
    void writeSettings(const corvex::Settings &s) const
    {
        QVERIFY(suite::writeFileAtomic(file("Corvex.ini"), corvex::writeSettings("", s)));
    }
    corvex::Settings settings() const { return corvex::parseSettings(suite::readFile(file("Corvex.ini")).value_or("")); }
    std::string ini() const { return suite::readFile(file("Corvex.ini")).value_or(""); }
    // Starts the simulator on COM1 of this folder.
    bool startModule(Simulator &sim, std::vector<std::string> args) const
    {
        std::vector<std::string> argv{std::string(SUITE_BIN_DIR) + "/vexasim", "--link", file("dosdevices") + "/com1"};
        argv.insert(argv.end(), args.begin(), args.end());
        sim.child = suitetest::spawn(argv);
        return suitetest::readLineStartingWith(sim.child, "pty ", 10s).has_value();
    }

private:
    QTemporaryDir m_dir;
};

inline QString label(QWidget &w, const char *name) { return w.findChild<QLabel *>(name)->text(); }
inline QString status(QWidget &w) { return w.findChild<QLineEdit *>("edtStatus")->text(); }
inline QPushButton *connectButton(QWidget &w) { return w.findChild<QPushButton *>("btnConnect"); }
inline QAction *action(QWidget &w, const char *name) { return w.findChild<QAction *>(name); }

} // namespace
