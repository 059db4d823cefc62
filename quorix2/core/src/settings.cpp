#include "quorix2/settings.h"

#include "suite/cp1252.h"
#include "suite/fileio.h"
#include "suite/ini.h"
#include "suite/text.h"

namespace quorix2 {
namespace {

struct Key {
    std::string_view name;
    std::string CollectorSettings::*member;
};

constexpr std::string_view kModelKey = "modelo da IHM";
constexpr std::string_view kLayoutKey = "layout dos arquivos";

const Key kPathKeys[] = {
    {"arquivo da tabela de parametros", &CollectorSettings::parameterFile},
    {"arquivo da tabela de funcoes", &CollectorSettings::functionsFile},
    {"arquivo da tabela de cartoes", &CollectorSettings::cardFile},
    {"arquivo da tabela de jornadas", &CollectorSettings::scheduleFile},
    {"arquivo da tabela de mensagens", &CollectorSettings::messageFile},
    {"arquivo da tabela de toques do sinaleiro", &CollectorSettings::bellFile},
    {"arquivo para atualizacao do firmware", &CollectorSettings::firmwareFile},
    {"local de armazenamento dos arquivos de coletas", &CollectorSettings::collectionFolder},
};

std::string utf8(std::string_view bytes)
{
    return suite::cp1252::toUtf8(bytes);
}

std::string onDisk(std::string_view text)
{
    return suite::cp1252::fromUtf8(text);
}

} // namespace

void CollectorSettings::clearPaths()
{
    for (const auto &k : kPathKeys)
        (this->*k.member).clear();
}

CollectorSettings parseSettings(std::string_view iniBytes)
{
    auto doc = suite::IniDocument::parse(iniBytes);
    CollectorSettings s;
    s.model = utf8(doc.readString(kSection, kModelKey));
    for (const auto &k : kPathKeys)
        s.*k.member = utf8(doc.readString(kSection, k.name));
    auto layout = suite::parseInt(doc.readString(kSection, kLayoutKey));
    s.layout = layout && *layout >= 0 && *layout <= 2 ? static_cast<Layout>(*layout) : Layout::QuorixTandel;
    return s;
}

std::string serializeSettings(const CollectorSettings &s, std::string_view previousBytes)
{
    auto doc = suite::IniDocument::parse(previousBytes);
    doc.setValue(kSection, kModelKey, onDisk(s.model));
    for (const auto &k : kPathKeys)
        doc.setValue(kSection, k.name, onDisk(s.*k.member));
    doc.setValue(kSection, kLayoutKey, std::to_string(static_cast<int>(s.layout)));
    return doc.serialize();
}

std::string settingsFileName(int collector)
{
    return "Config" + std::to_string(collector) + ".ini";
}

std::optional<Identity> readIdentity(suite::Files &files, const std::string &programFolder)
{
    auto bytes = files.read(suite::joinPath(programFolder, std::string(kIdentityFile)), nullptr);
    if (!bytes)
        return std::nullopt;
    auto doc = suite::IniDocument::parse(*bytes);
    Identity id;
    id.brand = utf8(doc.readString(kIdentitySection, "marca", onDisk(id.brand)));
    id.legalName = utf8(doc.readString(kIdentitySection, "razao social", onDisk(id.legalName)));
    id.webAddress = utf8(doc.readString(kIdentitySection, "endereco web", onDisk(id.webAddress)));
    id.brand += ".";
    id.legalName += ".";
    return id;
}

Registry::Registry(suite::Files &files, std::string programFolder)
    : m_files(files), m_folder(std::move(programFolder))
{
}

std::string Registry::settingsPath(int collector) const
{
    return suite::joinPath(m_folder, settingsFileName(collector));
}

std::string Registry::folder(std::string_view below) const
{
    return suite::joinPath(m_folder, std::string(below));
}

int Registry::startUp(std::string *error)
{
    for (int n = 1; n <= kMaxCollector; ++n) {
        if (m_files.exists(settingsPath(n))) {
            load(settingsPath(n), error);
            return n;
        }
    }
    m_current = CollectorSettings{};
    save(settingsPath(1), error);
    return 1;
}

bool Registry::collectorChanged(int collector, std::string *error)
{
    std::string path = settingsPath(collector);
    if (m_files.exists(path))
        return true;
    m_current.clearPaths();
    return save(path, error) && load(path, error);
}

bool Registry::prepare(int collector, std::string *error)
{
    std::string path = settingsPath(collector);
    if (!m_files.exists(path) && !save(path, error))
        return false;
    return load(path, error);
}

bool Registry::load(const std::string &path, std::string *error)
{
    auto bytes = m_files.read(path, error);
    if (!bytes)
        return false;
    m_current = parseSettings(*bytes);
    return true;
}

bool Registry::save(const std::string &path, std::string *error)
{
    auto previous = m_files.read(path, nullptr);
    return m_files.write(path, serializeSettings(m_current, previous ? *previous : std::string()), error);
}

std::string &fieldOf(CollectorSettings &s, SettingsField field)
{
    switch (field) {
    case SettingsField::ParameterFile: return s.parameterFile;
    case SettingsField::FunctionsFile: return s.functionsFile;
    case SettingsField::CardFile: return s.cardFile;
    case SettingsField::ScheduleFile: return s.scheduleFile;
    case SettingsField::MessageFile: return s.messageFile;
    case SettingsField::BellFile: return s.bellFile;
    case SettingsField::FirmwareFile: return s.firmwareFile;
    case SettingsField::CollectionFolder: break;
    }
    return s.collectionFolder;
}

std::string fileNameOf(const std::string &path)
{
    auto pos = path.find_last_of("/\\");
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

DialogStart browseStart(SettingsField field, const CollectorSettings &settings, int collector,
                        const Registry &registry)
{
    const std::string n = std::to_string(collector);
    const std::string tables = registry.folder(kTablesFolder);
    const std::string text = "Arquivo texto (*.txt)|*.txt";
    const std::string tableFilter = "Arquivo texto (*.txt)|*.txt|Arquivo SI (*.gen)|*.gen";
    CollectorSettings copy = settings;
    const std::string &value = fieldOf(copy, field);
    auto fromField = [&](std::string filter) {
        return DialogStart{suite::folderOf(value), fileNameOf(value), std::move(filter), {}};
    };
    auto fromDefault = [&](std::string folder, std::string name, std::string filter) {
        return DialogStart{std::move(folder), std::move(name), std::move(filter), {}};
    };
    switch (field) {
    case SettingsField::ParameterFile:
        if (!value.empty() && settings.isQI())
            return fromField(text);
        return fromDefault(tables, (settings.isQI() ? "tabpar" : "VQIItabpar") + n, text);
    case SettingsField::FunctionsFile:
        return value.empty() ? fromDefault(tables, "tabfun" + n, "Arquivo texto (*.ini)|*.ini")
                             : fromField("Arquivo texto (*.ini)|*.ini");
    case SettingsField::CardFile:
        return value.empty() ? fromDefault(tables, "tabcar" + n, tableFilter) : fromField(tableFilter);
    case SettingsField::ScheduleFile:
        return value.empty() ? fromDefault(tables, "tabjor" + n, tableFilter) : fromField(tableFilter);
    case SettingsField::BellFile:
        return value.empty() ? fromDefault(tables, "tabtoq" + n, tableFilter) : fromField(tableFilter);
    case SettingsField::MessageFile:
        return value.empty() ? fromDefault(tables, "tabmen" + n, text) : fromField(text);
    case SettingsField::FirmwareFile:
        return value.empty() ? fromDefault(registry.programFolder(), {}, "Arquivo texto (*.hex)|*.hex")
                             : fromField("Arquivo texto (*.hex)|*.hex");
    case SettingsField::CollectionFolder:
        break;
    }
    return DialogStart{value.empty() ? registry.folder(kCollectionsFolder) : value, {}, {},
                       "Local de armazenamento dos arquivos de coleta:"};
}

} // namespace quorix2
