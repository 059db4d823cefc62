// Vantaconfig2: edits the parameter file of a Vanta Q II collector, started
// as "vantaconfig2 N file" (with "/i" from the front end, "/ns" to create the
// files with the defaults and show nothing).
#include "editormain.h"
#include "mainwindow.h"

int main(int argc, char **argv)
{
    return runEditor(argc, argv,
                     {paramedit::Editor::QII, "Vantaconfig2", suite::DiskFiles::Wording::English,
                      [](const QString &folder, suite::Files &files, EditorDialogs &dialogs) {
                          return std::make_unique<MainWindow>(folder, files, dialogs);
                      }});
}
