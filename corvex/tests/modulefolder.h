// A program folder for the window under test, with its "Corvex.ini" and
// the module simulator linked as its COM1.
#pragma once

#include "process.h"

#include "corvex/settings.h"
#include "suite/fileio.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <string>
#include <vector>

namespace corvextest {

using namespace std::chrono_literals;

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

} // namespace corvextest
