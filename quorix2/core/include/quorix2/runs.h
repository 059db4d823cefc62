// The collector-program runs the front end started and follows: which
// collectors are busy, and the line that tells the operator how a run ended.
#pragma once

#include <optional>
#include <set>
#include <string>

namespace quorix2 {

// "Coleta", "Envio da tabela de cartões", … for a collector-program code.
std::string operationName(int code);

// "Já existe uma operação em andamento para o coletor 5."
std::string busyText(int collector);
// "Coleta do coletor 5: em andamento..."
std::string runningText(int code, int collector);

struct FinishedRun {
    int code = 0;
    int collector = 0;
    std::string file;              // the operation's file as passed
    std::optional<int> status;     // exit status, when known
    std::string output;            // the program's standard output
};

// "Coleta do coletor 5: OK — 20 registros em Coletas/1312260009011m.txt",
// "Leitura de data e hora do coletor 5: ERRO — O coletor não respondeu ao
// chamado.". The word and the text come from the program's outcome line; a
// file inside the program's folder is named from there.
std::string outcomeSummary(const FinishedRun &run, const std::string &programFolder);

// Collectors with a run in progress.
class RunBook {
public:
    bool busy(int collector) const { return m_busy.count(collector) != 0; }
    void started(int collector) { m_busy.insert(collector); }
    void ended(int collector) { m_busy.erase(collector); }

private:
    std::set<int> m_busy;
};

} // namespace quorix2
