// The operator's line for a finished collector-program run.
#include "quorix2/runs.h"

#include <gtest/gtest.h>

using namespace quorix2;

TEST(Runs, OutcomeSummary)
{
    const std::string folder = "/opt/quorix";
    struct Case {
        FinishedRun run;
        const char *summary;
    } cases[] = {
        {{111, 5, "/opt/quorix/Coletas/1312260009011m.txt", 0,
          "OK: Todos os dados disponíveis na memória do coletor foram coletados. 20 registros em "
          "\"/opt/quorix/Coletas/1312260009011m.txt\".\n"},
         "Coleta do coletor 5: OK — 20 registros em Coletas/1312260009011m.txt"},
        {{114, 12, "/srv/c.txt", 0, "OK: Todos os dados na memória do coletor foram coletados. 1 registro em \"/srv/c.txt\".\n"},
         "Coleta de toda a memória do coletor 12: OK — 1 registro em /srv/c.txt"},
        // Nothing new: the information text itself.
        {{111, 5, "/opt/quorix/Coletas/x.txt", 0,
          "OK: Todos os dados disponíveis na memória do coletor já foram coletados pelo menos uma vez.\n"},
         "Coleta do coletor 5: OK — Todos os dados disponíveis na memória do coletor já foram coletados pelo menos uma vez."},
        // Other output around the line (warnings of the libraries) is passed over.
        {{15, 3, "/opt/quorix/dathor.txt", 1, "qt.qpa: something\r\nERRO: O coletor não respondeu ao chamado.\r\n"},
         "Leitura de data e hora do coletor 3: ERRO — O coletor não respondeu ao chamado."},
        {{7, 1, "", 2, "ERRO: Operação desconhecida: \"/etx\"\n"},
         "Envio da tabela de cartões do coletor 1: ERRO — Operação desconhecida: \"/etx\""},
        // A program that ended without its line (killed, crashed).
        {{2, 4, "", 139, ""}, "Leitura da versão do firmware do coletor 4: ERRO — O programa terminou sem informar o resultado (código 139)."},
        {{2, 4, "", std::nullopt, "garbage"},
         "Leitura da versão do firmware do coletor 4: ERRO — O programa terminou sem informar o resultado."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(outcomeSummary(c.run, folder), c.summary);
}

TEST(Runs, BusyCollectors)
{
    RunBook book;
    book.started(5);
    EXPECT_TRUE(book.busy(5));
    EXPECT_FALSE(book.busy(6));
    book.ended(5);
    EXPECT_FALSE(book.busy(5));
    EXPECT_EQ(busyText(5), "Já existe uma operação em andamento para o coletor 5.");
    EXPECT_EQ(runningText(111, 5), "Coleta do coletor 5: em andamento...");
}
