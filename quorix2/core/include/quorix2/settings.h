// The front end's settings: one settings file per collector ("Config<N>.ini"
// in the program's folder) and the identity file ("quorix.ini"). The registry
// holds the settings window's state, the settings of the collector last
// loaded, and applies the rules of start-up, collector change and the step
// that precedes every operation.
#pragma once

#include "suite/files.h"

#include <optional>
#include <string>
#include <string_view>

namespace quorix2 {

inline constexpr std::string_view kModelQI = "Vanta Q I";
inline constexpr std::string_view kModelQII = "Vanta Q II";
inline constexpr int kMaxCollector = 255;

enum class Layout { QuorixTandel = 0, QuorixTandelII = 1, TamirLumo = 2 };

struct CollectorSettings {
    std::string model = std::string(kModelQI);
    std::string parameterFile;     // positional parameter line
    std::string functionsFile;     // functions INI
    std::string cardFile;
    std::string scheduleFile;
    std::string messageFile;
    std::string bellFile;
    std::string firmwareFile;      // ".hex"
    std::string collectionFolder;
    Layout layout = Layout::QuorixTandel;

    bool isQI() const { return model == kModelQI; }
    // The eight path fields emptied; model and layout stay.
    void clearPaths();
    bool operator==(const CollectorSettings &) const = default;
};

// Section and keys of a settings file (texts are UTF-8 in memory and
// Windows-1252 on disk).
inline constexpr std::string_view kSection = "configuracoes";

// Missing keys read as empty text, the layout as 0 (as does a layout that is
// not 0, 1 or 2).
CollectorSettings parseSettings(std::string_view iniBytes);
// The ten keys written into the file's text; every other line (the company
// code read by the collector program, comments) stays as it was.
std::string serializeSettings(const CollectorSettings &settings, std::string_view previousBytes = {});

std::string settingsFileName(int collector);   // "Config7.ini"

// The three values of the About box.
struct Identity {
    std::string brand = "Vanta";
    std::string legalName = "Vanta Sistemas de Controle";
    std::string webAddress;        // none unless the file names one
};
inline constexpr std::string_view kIdentityFile = "quorix.ini";
inline constexpr std::string_view kIdentitySection = "identificacao";
// Nothing when the file does not exist (the help menu then stays hidden).
std::optional<Identity> readIdentity(suite::Files &files, const std::string &programFolder);

// Folders below the program's folder.
inline constexpr std::string_view kTablesFolder = "Tabelas";
inline constexpr std::string_view kCollectionsFolder = "Coletas";
inline constexpr std::string_view kFingerprintFolder = "Digitais";

class Registry {
public:
    Registry(suite::Files &files, std::string programFolder);

    const std::string &programFolder() const { return m_folder; }
    std::string settingsPath(int collector) const;
    std::string folder(std::string_view below) const;   // program's folder + below

    // The settings window's state.
    CollectorSettings &current() { return m_current; }
    const CollectorSettings &current() const { return m_current; }

    // Start of the program: the first of Config1.ini ... Config255.ini that
    // exists is loaded; with none, the initial state is saved as Config1.ini.
    // Returns the number of the file loaded or created.
    int startUp(std::string *error = nullptr);
    // The spin box moved to `collector`: a missing file is created with the
    // previous model and layout and empty paths, then loaded; an existing
    // file is left for the next operation to load. False (and the error)
    // when the file cannot be written.
    bool collectorChanged(int collector, std::string *error = nullptr);
    // Before an operation (and before the settings window opens): a missing
    // file is saved from the current state, then the file is loaded.
    bool prepare(int collector, std::string *error = nullptr);

    bool load(const std::string &path, std::string *error = nullptr);
    bool save(const std::string &path, std::string *error = nullptr);

private:
    suite::Files &m_files;
    std::string m_folder;
    CollectorSettings m_current;
};

// Where a browse button's file dialog starts.
enum class SettingsField {
    ParameterFile, FunctionsFile, CardFile, ScheduleFile, MessageFile, BellFile, FirmwareFile,
    CollectionFolder,
};
struct DialogStart {
    std::string folder;
    std::string name;      // empty for the folder browser
    std::string filter;    // "Text (*.txt)|*.txt" pairs; empty for the folder browser
    std::string title;     // the folder browser's title
};
DialogStart browseStart(SettingsField field, const CollectorSettings &settings, int collector,
                        const Registry &registry);
std::string &fieldOf(CollectorSettings &settings, SettingsField field);

// The file and folder parts of a stored path.
std::string fileNameOf(const std::string &path);

} // namespace quorix2
