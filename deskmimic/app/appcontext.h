// What the windows share: the link, the dialogs, the folders and the
// program-wide flags.
#pragma once

#include "dialogs.h"
#include "seriallink.h"

#include <QString>

#include <string>

namespace deskmimic {

struct AppState {
    bool viewImage = false;    // "View a Image" in the Setting window
    bool smallImage = false;   // the module's image size was last set to 144 x 176
    bool pcEnrol = false;      // "PC Enroll" in the main window
    std::string currentId;     // the last four-character ID taken from an ID box
};

struct AppContext {
    SerialLink &serial;
    Dialogs &dialogs;
    AppState &state;
    QString workFolder;      // where the program's files go (the current folder)
    QString programFolder;   // where "dosdevices" is looked for
    std::string work() const { return workFolder.toStdString(); }
};

inline QString qs(const std::string &text)
{
    return QString::fromStdString(text);
}

} // namespace deskmimic
