// Dispatch of the collector operations: the checks, questions and dialogs that
// precede an operation, the command line built from the collector's settings
// and parameter file, and its start. The shell answers the questions and
// starts the programs through the two interfaces below.
#pragma once

#include "quorix2/settings.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorix2 {

enum class Icon { Information, Warning, Error };

// Message boxes (caption "Quorix") and the dialogs an operation opens.
// Texts are UTF-8; "\r" separates the lines of a message.
class Prompts {
public:
    virtual ~Prompts() = default;
    virtual void message(Icon icon, const std::string &text) = 0;
    virtual bool ask(Icon icon, const std::string &text) = 0;          // Yes / No
    // "Salvar arquivo": the chosen path, or nothing when cancelled.
    virtual std::optional<std::string> saveFile(const DialogStart &start) = 0;
    // The date dialog: "dd/mm/yy", or nothing unless "Continuar" was pressed.
    virtual std::optional<std::string> chooseDate() = 0;
    // The card dialog: the number as typed, or nothing unless "Continuar".
    virtual std::optional<std::string> chooseCard() = 0;
};

// Starts a command line without waiting for it. The result is the
// operating system's launch result: above 31 when the program started, a
// small code otherwise (2 program not found, 3 folder not found, 11 not a
// program that can run).
class Launcher {
public:
    // How a followed program ended: its exit status (nothing when it cannot
    // be known) and what it wrote on its standard output.
    using Ended = std::function<void(std::optional<int> status, const std::string &output)>;

    virtual ~Launcher() = default;
    virtual int start(const std::string &commandLine) = 0;
    // The same, and `ended` is called from the event loop once the program
    // has ended (not when it did not start). The program is never waited
    // for, and ending the caller does not end it.
    virtual int startFollowed(const std::string &commandLine, Ended ended) = 0;
};

struct DateTime {
    int day = 1, month = 1, year = 2000, hour = 0, minute = 0, second = 0;
};

// Front-end codes beyond the collector program's own table.
namespace op {
constexpr int UpdateFirmware = 0, FingerprintBackup = 2000, FingerprintRestore = 2001;
}

// Switch of a front-end code ("/rdd", "/avf", "/dal"), empty when none.
std::string_view operationSwitch(int code);

// The fields of a parameter file's first line (1-based; a missing field is
// empty text, blanks around a field are dropped).
class ParameterLine {
public:
    static ParameterLine parse(std::string_view fileBytes);
    std::string field(int index) const;
    std::size_t size() const { return m_fields.size(); }

private:
    std::vector<std::string> m_fields;
};

// "/com" or "/eth" for the model of the settings and the model code of the
// parameter file. Vanta Q II: 20 serial, 21 (and anything else) Ethernet.
// Vanta Q I: the code's interface as the first-generation editor writes it:
// 3, 4, 7, 8, 11, 12, 14 Ethernet; the other codes serial (a code outside 1 to
// 14 opens in that editor as its first model, a serial one).
std::string linkSwitch(bool modelQI, std::string_view modelCode);

// Collection folder (or the folder "Coletas" of the program's folder) +
// "ddmmyyhhnnss" + collector + "m.txt".
std::string collectionFileName(const std::string &collectionFolder, const std::string &programFolder,
                               const DateTime &now, int collector);

// Everything a command line is made of.
struct CommandInputs {
    int code = 0;
    std::string link, port, baud, pc;   // L, P, B, C
    int collector = 1;                  // N
    std::string file;                   // F, unquoted
    std::string value;                  // X (date or card; the fingerprint folder)
    Layout layout = Layout::QuorixTandel;
    bool monitor = false;
    std::string vendor;                 // V for the fingerprint backup program
};
// The command line as the front end writes it; nothing for a code that has
// no form (a value operation the menus do not offer, an unknown code).
std::optional<std::string> buildCommandLine(const CommandInputs &in);

// Reader vendor switch of the fingerprint backup program, from the channel-3
// reader type (field 10 of a Vanta Q II file, field 28 of the others);
// empty when the reader type has none.
std::string vendorSwitch(const ParameterLine &line, bool update);

enum class Companion {
    BioGlean, BackupFull, BackupUpdate, RestoreFull, RestoreUpdate, Corvex, Deskmimic, UniFinger,
};

struct Launch {
    std::string commandLine;
    int result = 0;
    std::string file;        // the operation's file (F), unquoted; "" when none
    bool followed = false;   // started with Launcher::startFollowed
};

class Dispatcher {
public:
    Dispatcher(Registry &registry, suite::Files &files, Prompts &prompts, Launcher &launcher);

    // A collector operation by its code; nothing when it stopped before the
    // start (a refusal, a "No", a cancelled dialog). `now` is read when the
    // collection file is named, after the date or card dialog has closed.
    // With `ended`, a collector-program run is followed and `ended` told of
    // its end.
    std::optional<Launch> operation(int code, int collector, bool monitor,
                                    const std::function<DateTime()> &now, Launcher::Ended ended = {});
    std::optional<Launch> operation(int code, int collector, bool monitor, const DateTime &now)
    {
        return operation(code, collector, monitor, [now] { return now; });
    }
    // "dos Coletores...": the parameter editor of the collector's model.
    std::optional<Launch> parameterEditor(int collector);
    std::optional<Launch> companion(Companion which, int collector, bool monitor);

private:
    struct Prepared {
        ParameterLine line;
    };
    std::optional<Prepared> commonStart(int collector);
    bool confirmCollector(const ParameterLine &line, int collector);
    bool preconditions(int code, int collector, const ParameterLine &line, const std::function<DateTime()> &now,
                       CommandInputs &in);
    CommandInputs inputsFrom(const ParameterLine &line, int code, int collector, bool monitor) const;
    Launch start(std::string commandLine, Launcher::Ended ended = {});

    Registry &m_registry;
    suite::Files &m_files;
    Prompts &m_prompts;
    Launcher &m_launcher;
};

} // namespace quorix2
