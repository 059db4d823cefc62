// The start of both editors: "/ns" anywhere among the arguments writes the
// files with the defaults and shows nothing; otherwise the window opens on
// the collector and file of the command line and runs until it is closed.
#pragma once

#include "paramedit/controlshost.h"
#include "suite/files.h"

#include <QString>

#include <functional>
#include <memory>

class EditorDialogs;
class EditorWindow;

struct EditorProgram {
    paramedit::Editor editor;
    QString name;   // the application's name, "Vantaconfig2"
    suite::DiskFiles::Wording wording;   // of the file errors it shows
    std::function<std::unique_ptr<EditorWindow>(const QString &programFolder, suite::Files &files,
                                                EditorDialogs &dialogs)>
        makeWindow;
};

// The program's exit status.
int runEditor(int argc, char **argv, const EditorProgram &program);
