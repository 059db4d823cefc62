#include "quorix2/dispatch.h"

#include "quorix2/winargs.h"
#include "vantacomm/operations.h"

#include "suite/cp1252.h"
#include "suite/fileio.h"
#include "suite/text.h"

#include <cstdio>

namespace quorix2 {
namespace {

using vantacomm::OperationArgs;
using vantacomm::OperationKind;

const char *const kNoParameterFile =
    "Não existe nenhum arquivo de parâmetros para este coletor.\rSelecione um arquivo antes de prosseguir.";
const char *const kIncompatible = "Operação incompatível com o modelo do coletor escolhido.";
const char *const kMismatch = "O número do coletor contido no arquivo de parâmetros\r"
                              "difere do número do coletor selecionado.\rDeseja realmente prosseguir?";

std::string missingFile(const std::string &what)
{
    return "Não existe nenhum arquivo " + what + " selecionado para este coletor.\r"
           "Selecione um arquivo antes de prosseguir.";
}

// One item of a command line: quoted when it would not stay one argument.
std::string item(const std::string &text)
{
    if (text.empty() || text.find_first_of(" \t\"") != std::string::npos)
        return quoteArgument(text);
    return text;
}

std::string layoutFlag(Layout layout)
{
    switch (layout) {
    case Layout::QuorixTandelII: return " /ap";
    case Layout::TamirLumo: return " /si";
    case Layout::QuorixTandel: break;
    }
    return {};
}

std::string two(int v)
{
    char b[16];
    std::snprintf(b, sizeof b, "%02d", ((v % 100) + 100) % 100);
    return b;
}

bool isOneOf(const std::string &text, std::initializer_list<const char *> values)
{
    for (const char *v : values)
        if (text == v)
            return true;
    return false;
}

} // namespace

std::string_view operationSwitch(int code)
{
    switch (code) {
    case op::UpdateFirmware: return "/avf";
    case op::FingerprintBackup: return "/dal";
    case op::FingerprintRestore: return "/ual";
    default: break;
    }
    const auto *info = vantacomm::findOperation(code);
    return info ? info->switchText : std::string_view();
}

ParameterLine ParameterLine::parse(std::string_view fileBytes)
{
    ParameterLine p;
    auto lines = suite::splitLines(fileBytes);
    if (lines.empty())
        return p;
    std::string_view rest = lines.front();
    while (!rest.empty())
        p.m_fields.push_back(std::string(suite::trim(suite::takeField(rest))));
    return p;
}

std::string ParameterLine::field(int index) const
{
    if (index < 1 || static_cast<std::size_t>(index) > m_fields.size())
        return {};
    return suite::cp1252::toUtf8(m_fields[static_cast<std::size_t>(index - 1)]);
}

std::string linkSwitch(bool modelQI, std::string_view modelCode)
{
    auto code = suite::parseInt(modelCode);
    if (!modelQI)
        return code && *code == 20 ? "/com" : "/eth";
    if (!code || *code < 1 || *code > 14)
        return "/com";
    switch (*code) {
    case 3: case 4: case 7: case 8: case 11: case 12: case 14: return "/eth";
    default: return "/com";
    }
}

std::string collectionFileName(const std::string &collectionFolder, const std::string &programFolder,
                               const DateTime &t, int collector)
{
    std::string folder = collectionFolder.empty()
                             ? suite::joinPath(programFolder, std::string(kCollectionsFolder))
                             : collectionFolder;
    std::string name = two(t.day) + two(t.month) + two(t.year) + two(t.hour) + two(t.minute) + two(t.second)
                       + std::to_string(collector) + "m.txt";
    return suite::joinPath(folder, name);
}

std::optional<std::string> buildCommandLine(const CommandInputs &in)
{
    const std::string n = std::to_string(in.collector);
    const std::string monitor = in.monitor ? " /s" : " /i";
    const std::string sw(operationSwitch(in.code));
    if (in.code == op::UpdateFirmware)
        return "vantaboot.exe /avf " + item(in.link) + " " + item(in.port) + " " + item(in.baud) + " "
               + quoteArgument(in.file) + " 5";
    const std::string head = item(in.link) + " " + item(in.port) + " " + item(in.baud) + " " + sw + " "
                             + item(in.pc) + " " + n;
    if (in.code == op::FingerprintBackup || in.code == op::FingerprintRestore)
        return "vantabiomanager.exe " + head + " " + quoteArgument(in.value) + " " + in.vendor
               + (in.monitor ? " /s" : "");
    const auto *info = vantacomm::findOperation(in.code);
    if (!info)
        return std::nullopt;
    const std::string program = "vantacomm.exe " + head;
    switch (info->args) {
    case OperationArgs::None:
        return program + monitor;
    case OperationArgs::Value:
        return std::nullopt;
    case OperationArgs::ValueAndFile:
        return program + " " + item(in.value) + " " + quoteArgument(in.file) + layoutFlag(in.layout) + monitor + " /c";
    case OperationArgs::File:
        break;
    }
    if (info->kind == OperationKind::Collect)
        return program + " " + quoteArgument(in.file) + layoutFlag(in.layout) + monitor + " /c";
    std::string foreign;
    if (info->foreignLayout && in.layout == Layout::TamirLumo)
        foreign = " /si";
    return program + " " + quoteArgument(in.file) + foreign + monitor;
}

std::string vendorSwitch(const ParameterLine &line, bool update)
{
    auto code = suite::parseInt(line.field(3));
    bool qii = code && (*code == 20 || *code == 21);
    auto reader = suite::parseInt(line.field(qii ? 10 : 28));
    if (!reader)
        return {};
    switch (*reader) {
    case 3: return "/hal";
    case 5: return "/kel";
    case 6: return update ? "/sup /at" : "/sup";
    default: return {};
    }
}

Dispatcher::Dispatcher(Registry &registry, suite::Files &files, Prompts &prompts, Launcher &launcher)
    : m_registry(registry), m_files(files), m_prompts(prompts), m_launcher(launcher)
{
}

Launch Dispatcher::start(std::string commandLine, Launcher::Ended ended)
{
    Launch l;
    l.followed = static_cast<bool>(ended);
    l.result = ended ? m_launcher.startFollowed(commandLine, std::move(ended)) : m_launcher.start(commandLine);
    l.commandLine = std::move(commandLine);
    return l;
}

std::optional<Dispatcher::Prepared> Dispatcher::commonStart(int collector)
{
    std::string error;
    if (!m_registry.prepare(collector, &error)) {
        m_prompts.message(Icon::Error, error);
        return std::nullopt;
    }
    const auto &s = m_registry.current();
    if (s.parameterFile.empty()) {
        m_prompts.message(Icon::Information, kNoParameterFile);
        return std::nullopt;
    }
    auto bytes = m_files.read(s.parameterFile, &error);
    if (!bytes) {
        m_prompts.message(Icon::Error, error);
        return std::nullopt;
    }
    return Prepared{ParameterLine::parse(*bytes)};
}

bool Dispatcher::confirmCollector(const ParameterLine &line, int collector)
{
    if (line.field(1) == std::to_string(collector))
        return true;
    return m_prompts.ask(Icon::Information, kMismatch);
}

CommandInputs Dispatcher::inputsFrom(const ParameterLine &line, int code, int collector, bool monitor) const
{
    const auto &s = m_registry.current();
    CommandInputs in;
    in.code = code;
    in.link = linkSwitch(s.isQI(), line.field(3));
    in.port = line.field(4);
    in.baud = line.field(5);
    in.pc = line.field(2);
    in.collector = collector;
    in.layout = s.layout;
    in.monitor = monitor;
    return in;
}

bool Dispatcher::preconditions(int code, int collector, const ParameterLine &line,
                               const std::function<DateTime()> &now, CommandInputs &in)
{
    const auto &s = m_registry.current();
    const std::string n = std::to_string(collector);
    const std::string model = line.field(3);
    auto confirm = [&](const std::string &first, const std::string &second) {
        return m_prompts.ask(Icon::Information, first) && (second.empty() || m_prompts.ask(Icon::Warning, second));
    };
    auto requireFile = [&](const std::string &path, const std::string &what) {
        if (!path.empty()) {
            in.file = path;
            return true;
        }
        m_prompts.message(Icon::Error, missingFile(what));
        return false;
    };
    auto refuseIf = [&](std::initializer_list<const char *> codes) {
        if (!isOneOf(model, codes))
            return false;
        m_prompts.message(Icon::Error, kIncompatible);
        return true;
    };
    auto saveDialog = [&](const char *prefix) {
        auto path = m_prompts.saveFile(DialogStart{m_registry.folder(kTablesFolder), prefix + n + ".txt",
                                                   "Arquivo texto (*.txt)|*.txt", "Salvar arquivo"});
        if (!path)
            return false;
        in.file = *path;
        return true;
    };
    auto collectionFile = [&] {
        in.file = collectionFileName(s.collectionFolder, m_registry.programFolder(), now(), collector);
        return true;
    };
    const std::string preformat = "A pré-formatação da área de ";
    const std::string proceed = "Deseja realmente prosseguir?";
    const std::string careful = "Certifique-se te estar apto a executar este procedimento antes de prosseguir, pois todas as\r";
    namespace vop = vantacomm::op;
    switch (code) {
    case vop::SendCards: return requireFile(s.cardFile, "de cartões");
    case vop::SendSchedules: return requireFile(s.scheduleFile, "de jornadas");
    case vop::SendMessages: return requireFile(s.messageFile, "de mensagens");
    case vop::SendBells: return requireFile(s.bellFile, "de toques do sinaleiro");
    case vop::SendParameters:
        if (refuseIf({"0", "1"}))
            return false;
        in.file = s.parameterFile;
        return true;
    case vop::SendFunctions:
        if (refuseIf({"20", "21"}))
            return false;
        return requireFile(s.functionsFile, "da tabela de funções");
    case vop::ReceiveParameters:
        if (refuseIf({"20", "21"}))
            return false;
        return saveDialog("tabpar");
    case vop::ReceiveCards: return saveDialog("tabcar");
    case vop::ReceiveSchedules: return saveDialog("tabjor");
    case vop::ReceiveMessages: return saveDialog("tabmen");
    case vop::ReceiveBells: return saveDialog("tabtoq");
    case vop::ReadDateTime: in.file = m_registry.folder("dathor.txt"); return true;
    case vop::ReadFirmware: in.file = m_registry.folder("verfir.txt"); return true;
    case vop::ReadManufacturing: in.file = m_registry.folder("dadfab.txt"); return true;
    case vop::SetDateTime:
    case vop::PartialReset:
    case vop::EnterMaintenance:
    case vop::LeaveMaintenance:
        return true;
    case vop::CollectNew:
    case vop::CollectAll:
        return collectionFile();
    case vop::CollectByDate: {
        auto date = m_prompts.chooseDate();
        if (!date)
            return false;
        in.value = *date;
        return collectionFile();
    }
    case vop::CollectByCard: {
        auto typed = m_prompts.chooseCard();
        if (!typed)
            return false;
        std::string digits(suite::trim(*typed));
        auto number = suite::parseInt(digits);
        if (!number || *number < 0 || digits.find_first_not_of("0123456789") != std::string::npos) {
            m_prompts.message(Icon::Error, "'" + digits + "' não é um valor inteiro válido");
            return false;
        }
        char b[32];
        std::snprintf(b, sizeof b, "%016lld", static_cast<long long>(*number));
        in.value = b;
        return collectionFile();
    }
    case vop::PreformatCards: return confirm(preformat + "cartões será realizada.\r" + proceed, {});
    case vop::PreformatSchedules: return confirm(preformat + "jornadas será realizada.\r" + proceed, {});
    case vop::PreformatMessages: return confirm(preformat + "mensagens será realizada.\r" + proceed, {});
    case vop::PreformatBells: return confirm(preformat + "toques do sinaleiro será realizada.\r" + proceed, {});
    case vop::PreformatData:
        return confirm("A pré-formatação da área de dados requer procedimentos especiais para ser realizada.\r"
                           + careful + "informações da memória de dados do coletor ficarão indisponíveis para coleta.\r"
                           + proceed,
                       "A formatação da área de dados será realizado.\r"
                       "Deseja realmente realizar a formatação da área de dados do coletor?");
    case vop::FormatData:
        return confirm("A formatação de toda memória requer procedimentos especiais para ser realizada.\r" + careful
                           + "informações da memória do coletor ficarão indisponíveis para coleta.\r" + proceed,
                       "A formatação de memória será realizado.\r"
                       "Deseja realmente realizar a formatação de toda memória do coletor?");
    case vop::TotalReset:
        return confirm("O retorno dos parâmetros aos valores de fábrica requer procedimentos\r"
                       "especiais para ser realizado.\r"
                       "Certifique-se te estar apto a executar este procedimento antes de\r"
                       "prosseguir, pois todos os parâmetros configuráveis do coletor retornarão\r"
                       "aos valores padrões e toda a memória de dados será formatada.\r"
                           + proceed,
                       "O retorno dos parâmetros aos valores de fábrica será realizado.\r"
                       "Deseja realmente realizar o retorno dos parâmetros ao valores de fábrica?");
    case op::UpdateFirmware:
        if (!requireFile(s.firmwareFile, "de firmware"))
            return false;
        return confirm("A atualização do firmware requer procedimentos especiais para ser realizada.\r"
                       "Certifique-se te estar apto a executar este procedimento antes de prosseguir,\r"
                       "sob pena de perder os dados atualmente armazenados na memória do coletor.\r"
                           + proceed,
                       "     O firmware do coletor será atualizado.\r"
                       "Deseja realmente atualizar o firmware do coletor?");
    default:
        return false;
    }
}

std::optional<Launch> Dispatcher::operation(int code, int collector, bool monitor,
                                            const std::function<DateTime()> &now, Launcher::Ended ended)
{
    bool offered = code == op::UpdateFirmware;
    if (const auto *info = vantacomm::findOperation(code))
        offered = info->args != OperationArgs::Value;
    if (!offered)
        return std::nullopt;
    auto prepared = commonStart(collector);
    if (!prepared)
        return std::nullopt;
    CommandInputs in = inputsFrom(prepared->line, code, collector, monitor);
    if (!preconditions(code, collector, prepared->line, now, in))
        return std::nullopt;
    if (!confirmCollector(prepared->line, collector))
        return std::nullopt;
    auto line = buildCommandLine(in);
    if (!line)
        return std::nullopt;
    // Only the collector program's runs are followed; the firmware loader is
    // a program of its own.
    Launch l = start(*line, vantacomm::findOperation(code) ? std::move(ended) : Launcher::Ended{});
    l.file = in.file;
    return l;
}

std::optional<Launch> Dispatcher::parameterEditor(int collector)
{
    std::string error;
    if (!m_registry.prepare(collector, &error)) {
        m_prompts.message(Icon::Error, error);
        return std::nullopt;
    }
    const auto &s = m_registry.current();
    const std::string n = std::to_string(collector);
    const bool qi = s.isQI();
    std::string file = s.parameterFile;
    if (!file.empty() && m_files.exists(file)) {
        auto bytes = m_files.read(file, &error);
        if (!bytes) {
            m_prompts.message(Icon::Error, error);
            return std::nullopt;
        }
        bool qiiCode = isOneOf(ParameterLine::parse(*bytes).field(3), {"20", "21"});
        if (qi && qiiCode) {
            m_prompts.message(Icon::Error, "arquivo de parâmetros incompatível com o modelo do coletor escolhido.");
            return std::nullopt;
        }
        if (!qi && !qiiCode) {
            m_prompts.message(Icon::Error, kIncompatible);
            return std::nullopt;
        }
    } else {
        file = suite::joinPath(m_registry.folder(kTablesFolder), (qi ? "tabpar" : "VQIItabpar") + n + ".txt");
    }
    return start((qi ? "vantaconfig.exe " : "vantaconfig2.exe ") + n + " " + quoteArgument(file));
}

std::optional<Launch> Dispatcher::companion(Companion which, int collector, bool monitor)
{
    const std::string folder = m_registry.programFolder();
    auto byOwnPath = [&](const std::string &name) {
        return start(name + " " + quoteArgument(suite::joinPath(folder, name)));
    };
    switch (which) {
    case Companion::BioGlean:
        return start("vantabiocapture.exe " + quoteArgument(m_registry.folder(kFingerprintFolder)));
    case Companion::Corvex: return byOwnPath("Kelvane Corvex.exe");
    case Companion::Deskmimic: return byOwnPath("Halvard Deskmimic.exe");
    case Companion::UniFinger: return byOwnPath("Suprema UniFinger.exe");
    case Companion::BackupFull:
    case Companion::BackupUpdate:
    case Companion::RestoreFull:
    case Companion::RestoreUpdate:
        break;
    }
    const bool backup = which == Companion::BackupFull || which == Companion::BackupUpdate;
    const bool update = which == Companion::BackupUpdate || which == Companion::RestoreUpdate;
    const int code = backup ? op::FingerprintBackup : op::FingerprintRestore;
    auto prepared = commonStart(collector);
    if (!prepared || !confirmCollector(prepared->line, collector))
        return std::nullopt;
    CommandInputs in = inputsFrom(prepared->line, code, collector, monitor);
    in.value = m_registry.folder(kFingerprintFolder);
    in.vendor = vendorSwitch(prepared->line, update);
    if (in.vendor.empty())
        return std::nullopt;
    return start(*buildCommandLine(in));
}

} // namespace quorix2
