// Vantaconfig: edits the 65-field parameter file of an earlier Vanta
// collector, started as "vantaconfig N file" (with "/i" from the front end,
// "/ns" to create the files with the defaults and show nothing).
#include "editormain.h"
#include "mainwindow.h"

int main(int argc, char **argv)
{
    return runEditor(argc, argv,
                     {paramedit::Editor::QI, "Vantaconfig", suite::DiskFiles::Wording::Portuguese,
                      [](const QString &folder, suite::Files &files, EditorDialogs &dialogs) {
                          return std::make_unique<MainWindow>(folder, files, dialogs);
                      }});
}
