// The editors' file side: the command line, the start-up, "Abrir arquivo",
// "Salvar arquivo" and the integrated "Salvar". The window (or the headless
// run) lends its controls through `EditorHost`; every file goes through
// `suite::Files`, whole.
#pragma once

#include "suite/files.h"

#include <array>
#include <string>
#include <vector>

namespace paramedit {

struct Arguments {
    std::vector<std::string> plain;   // arguments that are not switches
    bool silent = false;              // "/ns"
    bool integrated = false;          // "/i"
};

// Switches may stand anywhere and are compared in lower case.
Arguments parseArguments(const std::vector<std::string> &args);

enum class Icon { Information, Warning, Error };

class EditorHost {
public:
    virtual ~EditorHost() = default;
    // A message box captioned "Vantaconfig" (UTF-8 text).
    virtual void message(Icon icon, const std::string &text) = 0;
    // BuildParameterLine; false with `error` (UTF-8) when a control does not
    // convert.
    virtual bool buildLine(std::string &line, std::string &error) = 0;
    // ApplyParameterLine, then the model rules and the estimate; false with
    // `error` when a field does not convert (nothing changes then).
    virtual bool applyLine(const std::string &line, std::string &error) = 0;
    // The collector-number control: set from argument 1 (the control limits
    // it to its range), read back for the companion files' names.
    virtual void setCollector(long number) = 0;
    virtual long collector() = 0;
    // The ten messages of the "Funções" list, in Windows-1252.
    virtual std::array<std::string, 10> messages() = 0;
    virtual void setMessages(const std::array<std::string, 10> &messages) = 0;
};

class EditorFiles {
public:
    EditorFiles(suite::Files &files, EditorHost &host, std::string programFolder);

    enum class StartResult {
        Edit,     // the window stays and edits `parameterFile()`
        Close,    // the window closes (empty or unreadable file)
        Done,     // "/ns": the files are written, the program ends
        Failed,   // "/ns" could not write its files
    };
    StartResult start(const Arguments &args);

    // "Abrir arquivo" with the chosen file. False when nothing changed.
    bool open(const std::string &path);
    // "Salvar arquivo" with the chosen file.
    bool saveAs(const std::string &path);
    // "Salvar" in integrated mode.
    bool save();

    const std::string &parameterFile() const { return m_file; }
    std::string parameterFolder() const;
    bool integrated() const { return m_integrated; }
    // Where the dialogs start, and the name they offer.
    std::string dialogFolder() const { return parameterFolder(); }
    std::string dialogName() const;

    // The names of the integrated save's companions.
    static std::string backupName(const std::string &file);
    std::string functionsFile(const std::string &folder) const;

private:
    bool write(const std::string &path, const std::string &bytes);
    bool writeFunctions(const std::string &path);
    void readFunctions(const std::string &path, bool missingEmpties);
    std::string resolve(const std::string &name) const;
    bool built(std::string &line);

    suite::Files &m_files;
    EditorHost &m_host;
    std::string m_programFolder;
    std::string m_file;
    std::string m_backup;   // what the file held at start-up (lines, CRLF)
    bool m_integrated = false;
};

// The name of the INI copy beside a file chosen in "Salvar arquivo": the
// name up to its first ".txt", then ".ini".
std::string iniCopyName(const std::string &path);

// The header-less bytes of a parameter file holding one line.
std::string lineFile(const std::string &line);

} // namespace paramedit
