#include "paramedit/editorfiles.h"

#include "paramedit/inicopy.h"

#include "vantacomm/paramfile.h"

#include "suite/fileio.h"
#include "suite/ini.h"
#include "suite/text.h"

#include <algorithm>

namespace paramedit {
namespace {

std::string fileNamePart(const std::string &path)
{
    std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool endsWithTxt(const std::string &path)
{
    return path.size() >= 4 && suite::iequals(std::string_view(path).substr(path.size() - 4), ".txt");
}

// The name with its extension (from the last '.' of the file name) replaced.
std::string changeExtension(const std::string &path, const std::string &extension)
{
    std::size_t nameStart = path.size() - fileNamePart(path).size();
    std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot < nameStart)
        return path + extension;
    return path.substr(0, dot) + extension;
}

std::string quoted(const std::string &path)
{
    return "\"" + path + "\"";
}

} // namespace

Arguments parseArguments(const std::vector<std::string> &args)
{
    Arguments out;
    for (const auto &a : args) {
        std::string l = suite::lower(a);
        if (l == "/ns")
            out.silent = true;
        else if (l == "/i")
            out.integrated = true;
        else
            out.plain.push_back(a);
    }
    return out;
}

std::string iniCopyName(const std::string &path)
{
    std::size_t nameStart = path.size() - fileNamePart(path).size();
    std::size_t txt = path.find(".txt", nameStart);
    return (txt == std::string::npos ? path : path.substr(0, txt)) + ".ini";
}

std::string lineFile(const std::string &line)
{
    return suite::joinLinesCrlf({line});
}

EditorFiles::EditorFiles(suite::Files &files, EditorHost &host, std::string programFolder)
    : m_files(files), m_host(host), m_programFolder(std::move(programFolder))
{
}

std::string EditorFiles::resolve(const std::string &name) const
{
    return suite::hasFolderPart(name) ? name : suite::joinPath(m_programFolder, name);
}

std::string EditorFiles::parameterFolder() const
{
    std::string folder = suite::folderOf(m_file);
    return folder.empty() ? m_programFolder : folder;
}

std::string EditorFiles::dialogName() const
{
    return fileNamePart(m_file);
}

std::string EditorFiles::backupName(const std::string &file)
{
    // A name that ends in ".TXT" is the same file as ".txt" on Windows: the
    // backup must not land on the file it keeps.
    return changeExtension(file, endsWithTxt(file) ? ".bak" : ".txt");
}

std::string EditorFiles::functionsFile(const std::string &folder) const
{
    return suite::joinPath(folder, "tabfun" + std::to_string(m_host.collector()) + ".ini");
}

bool EditorFiles::write(const std::string &path, const std::string &bytes)
{
    std::string error;
    if (m_files.write(path, bytes, &error))
        return true;
    m_host.message(Icon::Error, "Não foi possível gravar o arquivo " + quoted(path) + ".\r" + error);
    return false;
}

bool EditorFiles::writeFunctions(const std::string &path)
{
    return write(path, vantacomm::params::functionsFile(m_host.messages()).serialize());
}

void EditorFiles::readFunctions(const std::string &path, bool missingEmpties)
{
    std::string error;
    auto bytes = m_files.exists(path) ? m_files.read(path, &error) : std::nullopt;
    if (!bytes) {
        if (!error.empty())
            m_host.message(Icon::Error, "Não foi possível ler o arquivo " + quoted(path) + ".\r" + error);
        if (missingEmpties)
            m_host.setMessages({});
        return;
    }
    m_host.setMessages(vantacomm::params::functionMessages(suite::IniDocument::parse(*bytes)));
}

bool EditorFiles::built(std::string &line)
{
    std::string error;
    if (m_host.buildLine(line, error))
        return true;
    m_host.message(Icon::Error, error + "\rNenhum arquivo foi gravado.");
    return false;
}

EditorFiles::StartResult EditorFiles::start(const Arguments &args)
{
    m_integrated = args.integrated;
    if (!args.plain.empty()) {
        auto n = suite::parseInt(args.plain[0]);
        if (!n) {
            m_host.message(Icon::Error, "O número do coletor não é um número: " + quoted(args.plain[0]) + ".");
            return args.silent ? StartResult::Failed : StartResult::Close;
        }
        m_host.setCollector(static_cast<long>(std::clamp<std::int64_t>(*n, -1000000, 1000000)));
    }
    m_file = args.plain.size() >= 2 ? resolve(args.plain[1]) : suite::joinPath(m_programFolder, "parametros1.txt");

    if (args.silent) {
        std::string line;
        if (!built(line) || !write(m_file, lineFile(line)))
            return StartResult::Failed;
        m_host.setMessages({});
        return writeFunctions(functionsFile(parameterFolder())) ? StartResult::Done : StartResult::Failed;
    }

    std::string error;
    if (args.plain.size() < 2 || !m_files.exists(m_file)) {
        m_host.message(Icon::Information, args.plain.empty() ? "O arquivo será criado com os valores default."
                                                             : "O arquivo não foi encontrado e será criado.");
        std::string line;
        if (!built(line))
            return StartResult::Edit;
        m_backup = lineFile(line);
        write(m_file, m_backup);
        m_host.applyLine(line, error);
        if (args.plain.empty()) {
            writeFunctions(functionsFile(parameterFolder()));
            return StartResult::Edit;
        }
    } else {
        auto bytes = m_files.read(m_file, &error);
        if (!bytes) {
            m_host.message(Icon::Error, "Não foi possível ler o arquivo " + quoted(m_file) + ".\r" + error);
            return StartResult::Close;
        }
        auto lines = suite::splitLines(*bytes);
        if (lines.empty()) {
            m_host.message(Icon::Error, "O arquivo está vazio. Impossível continuar...");
            return StartResult::Close;
        }
        m_backup = suite::joinLinesCrlf(lines);
        if (!m_host.applyLine(lines.front(), error))
            m_host.message(Icon::Error, "O arquivo " + quoted(m_file) + " não pôde ser lido.\r" + error);
    }

    std::string functions = functionsFile(parameterFolder());
    if (m_files.exists(functions))
        readFunctions(functions, false);
    else
        writeFunctions(functions);
    return StartResult::Edit;
}

bool EditorFiles::open(const std::string &path)
{
    std::string error;
    auto bytes = m_files.read(path, &error);
    if (!bytes) {
        m_host.message(Icon::Error, "Não foi possível ler o arquivo " + quoted(path) + ".\r" + error);
        return false;
    }
    auto lines = suite::splitLines(*bytes);
    if (lines.empty()) {
        m_host.message(Icon::Error, "O arquivo " + quoted(path) + " está vazio.");
        return false;
    }
    if (!m_host.applyLine(lines.front(), error)) {
        m_host.message(Icon::Error, "O arquivo " + quoted(path) + " não pôde ser lido.\r" + error);
        return false;
    }
    std::string folder = suite::folderOf(path);
    readFunctions(functionsFile(folder.empty() ? m_programFolder : folder), true);
    return true;
}

bool EditorFiles::saveAs(const std::string &path)
{
    std::string line;
    if (!built(line) || !write(path, lineFile(line)))
        return false;

    std::string ini = iniCopyName(path);
    suite::IniDocument doc;
    if (m_files.exists(ini)) {
        std::string error;
        auto bytes = m_files.read(ini, &error);
        if (!bytes) {
            m_host.message(Icon::Error, "Não foi possível ler o arquivo " + quoted(ini) + ".\r" + error);
            return false;
        }
        doc = suite::IniDocument::parse(*bytes);
    }
    fillIniCopy(doc, line);
    if (!write(ini, doc.serialize()))
        return false;
    std::string folder = suite::folderOf(path);
    return writeFunctions(functionsFile(folder.empty() ? m_programFolder : folder));
}

bool EditorFiles::save()
{
    std::string line;
    if (!built(line))
        return false;
    if (!write(backupName(m_file), m_backup) || !write(m_file, lineFile(line)))
        return false;
    // Both companions are made anew: nothing of an earlier content stays.
    suite::IniDocument copy;
    fillIniCopy(copy, line);
    std::string folder = parameterFolder();
    if (!write(suite::joinPath(folder, "tabpar" + std::to_string(m_host.collector()) + ".ini"), copy.serialize()))
        return false;
    return writeFunctions(functionsFile(folder));
}

} // namespace paramedit
