#include "operations/collect.h"

#include "vantacomm/collection.h"
#include "vantacomm/records.h"

#include "suite/cp1252.h"
#include "suite/ini.h"
#include "suite/text.h"

namespace vantacomm {
namespace {

std::string emptyText(int sub)
{
    switch (sub) {
    case 1:
        return "Todos os dados disponíveis na memória do coletor já foram coletados pelo menos uma vez.";
    case 2:
        return "Não há dados referentes a data solicitada, disponíveis na memória do coletor.";
    default:
        return "Não há dados referentes ao cartão solicitado, disponíveis na memória do coletor.";
    }
}

} // namespace

std::optional<std::string> CollectOperation::prepare(OperationContext &ctx)
{
    const CommandLine &cmd = ctx.commandLine();
    m_next = "12;" + std::to_string(m_sub) + ";";
    switch (m_sub) {
    case 2:
        m_first = "11;2;" + suite::cp1252::fromUtf8(cmd.arg(7)) + ";";
        m_path = ctx.filePath(8);
        break;
    case 3: {
        auto card = suite::parseInt(cmd.arg(7));
        if (!card || *card < 0)
            return "Número de cartão inválido: " + records::quote(suite::cp1252::fromUtf8(cmd.arg(7)));
        m_first = "11;3;" + records::zeroPad(*card, 16) + ";";
        m_path = ctx.filePath(8);
        break;
    }
    default:
        m_first = "11;" + std::to_string(m_sub) + ";";
        m_path = ctx.filePath(7);
        break;
    }
    if (m_first.find('\r') != std::string::npos)
        return std::string("O argumento contém um caractere CR.");
    // The collector counts every record it hands out as collected: before
    // asking for any, the file must be known to be writable.
    std::string error;
    if (!ctx.files().probeWrite(m_path, &error))
        return error + " A coleta não foi feita; os registros continuam no coletor.";
    return std::nullopt;
}

void CollectOperation::attentionReply(OperationContext &ctx)
{
    ctx.addProgressMax(2);
    ctx.sendRequest(m_first);
}

void CollectOperation::reply(OperationContext &ctx, long command, std::string_view rest)
{
    std::string_view fields = rest;
    auto sub = suite::parseInt(suite::takeField(fields));
    if (sub != m_sub) {
        ctx.badReply(rest);
        return;
    }
    if (command == 11) {
        auto count = suite::parseInt(suite::takeField(fields));
        if (!count || *count < 0 || *count > 100000000) {
            ctx.badReply(rest);
            return;
        }
        if (*count == 0 && m_sub != 4) {
            ctx.sendClosing();
            ctx.showInfo(emptyText(m_sub));
            return;
        }
        ctx.addProgressMax(2 * static_cast<int>(*count));
        m_records.clear();
        m_records.reserve(static_cast<std::size_t>(std::min<std::int64_t>(*count, 1000000)));
        ctx.sendRequest(m_next);
        return;
    }
    auto more = suite::parseInt(suite::takeField(fields));
    if (more == 1) {
        m_records.emplace_back(fields);
        ctx.setInformation("Registros coletados: " + std::to_string(m_records.size()));
        ctx.sendRequest(m_next);
    } else if (more == 2) {
        finish(ctx);
    } else {
        ctx.badReply(rest);
    }
}

long CollectOperation::companyCode(OperationContext &ctx) const
{
    // The front end's settings file of the same collector.
    std::string n = suite::cp1252::fromUtf8(ctx.commandLine().collectorNumber());
    for (const char *prefix : {"config", "Config"}) {
        std::string path = ctx.programFile(prefix + n + ".ini");
        if (!ctx.files().exists(path))
            continue;
        std::string error;
        auto bytes = ctx.files().read(path, &error);
        if (!bytes)
            return 0;
        auto v = suite::parseInt(suite::IniDocument::parse(*bytes).readString("configuracoes", "Empresa"));
        return v && *v >= 0 && *v <= 1000000000 ? static_cast<long>(*v) : 0;
    }
    return 0;
}

// New records handed out count as collected in the collector whether or not
// the run gets to write them: those in hand go to the rescue file, as they
// came. Other selections leave the records where they can be read again.
std::string CollectOperation::abandoned(OperationContext &ctx)
{
    if (m_finished || m_sub != 1)
        return {};
    if (m_abandonNote.empty() && !m_records.empty()) {
        m_abandonNote = rescue(ctx, m_records);
        if (!m_abandonNote.empty() && m_abandonNote.front() == ' ')
            m_abandonNote.erase(0, 1);
    }
    return m_abandonNote;
}

void CollectOperation::finish(OperationContext &ctx)
{
    m_finished = true;
    ctx.sendClosing();
    int count = static_cast<int>(m_records.size());
    ctx.setInformation("Total de registros coletados: " + std::to_string(count));

    collection::Layout layout = collection::layoutOf(ctx.commandLine());
    collection::LayoutContext context;
    context.collectorNumber = suite::cp1252::fromUtf8(ctx.commandLine().collectorNumber());
    context.currentYear = ctx.localTime().year;
    if (layout == collection::Layout::Bp)
        context.companyCode = companyCode(ctx);
    ctx.setProgress(0, count);
    auto converted = collection::convertAll(m_records, layout, context);
    if (!converted.ok()) {
        // The records are collected all the same: kept as they came.
        ctx.showError(converted.error + rescue(ctx, m_records));
        return;
    }
    ctx.setProgress(count, count);

    // The new records first, then the earlier file unchanged; all of it
    // through a temporary file, so a failure leaves the earlier file alone.
    std::string error;
    std::optional<std::string> earlier;
    if (ctx.commandLine().hasSwitch("/c") && ctx.files().exists(m_path)) {
        earlier = ctx.files().read(m_path, &error);
        if (!earlier) {
            ctx.showError(error + rescue(ctx, converted.lines));
            return;
        }
    }
    if (!ctx.files().write(m_path, collection::fileContents(converted.lines, earlier ? &*earlier : nullptr), &error)) {
        ctx.showError(error + rescue(ctx, converted.lines));
        return;
    }
    ctx.reportFile(m_path, count);
    ctx.showSuccess(std::string(m_info.successText));
}

std::string CollectOperation::rescuePath(OperationContext &ctx) const
{
    auto slash = m_path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? m_path : m_path.substr(slash + 1);
    return ctx.programFile("resgate_" + name);
}

// Records the collector already counts as collected but that could not go
// into their file: written to a rescue file in the program's folder (new
// ones first, an earlier rescue of the same name after them). Returns the
// sentence the error text ends with.
std::string CollectOperation::rescue(OperationContext &ctx, const std::vector<std::string> &lines)
{
    if (lines.empty())
        return {};
    std::string path = rescuePath(ctx);
    std::string error;
    std::optional<std::string> earlier;
    if (ctx.files().exists(path))
        earlier = ctx.files().read(path, &error);
    if ((!earlier && ctx.files().exists(path))
        || !ctx.files().write(path, collection::fileContents(lines, earlier ? &*earlier : nullptr), &error))
        return " Também não foi possível guardar os registros coletados: " + error;
    m_rescued = path;
    std::string n = std::to_string(lines.size());
    return lines.size() == 1 ? " O registro coletado foi guardado em \"" + path + "\"."
                             : " Os " + n + " registros coletados foram guardados em \"" + path + "\".";
}

} // namespace vantacomm
