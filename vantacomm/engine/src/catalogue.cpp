#include "vantacomm/catalogue.h"

#include <algorithm>

namespace vantacomm::catalogue {
namespace {

std::string key(int n, const std::string &text)
{
    return std::to_string(n) + "- " + text;
}

// Twelve relay times of one input: entry, exit and irrelevant direction,
// relays 1 to 4 within each; key numbers run with the parameter numbers.
void addRelays(std::vector<Parameter> &out, int firstParameter, int firstKey, const std::string &section)
{
    static const char *const kDirections[] = {"Entrada", "Saída", "Irrelevante"};
    static const char *const kMeanings[] = {"entry", "exit", "irrelevant direction"};
    for (int d = 0; d < 3; ++d)
        for (int r = 1; r <= 4; ++r) {
            int i = d * 4 + (r - 1);
            out.push_back({firstParameter + i, section,
                           key(firstKey + i, std::string(kDirections[d]) + " tempo acionamento rele " + std::to_string(r)),
                           "relay " + std::to_string(r) + " time for " + kMeanings[d]});
        }
}

void addReader(std::vector<Parameter> &out, int first, int firstKey, const std::string &section)
{
    static const char *const kKeys[] = {"Tipo de leitor", "Quantidade de digitos", "Padrão código de barras",
                                        "Calculo Digito Verificador", "Descarte Digito Verificador",
                                        "Identificação do registro", "Sentido do registro"};
    static const char *const kMeanings[] = {"reader type", "number of digits", "barcode standard",
                                            "check-digit calculation", "check-digit discard",
                                            "direction identification", "registration direction"};
    for (int i = 0; i < 7; ++i)
        out.push_back({first + i, section, key(firstKey + i, kKeys[i]), kMeanings[i]});
}

std::vector<Parameter> build()
{
    std::vector<Parameter> p = {
        {13, "Identificação", "1- Número do Coletor", "collector number"},
        {14, "Identificação", "2- Número do Computador", "PC number"},
        {16, "Interface Serial", "4- Porta Serial", "serial port number"},
        {8, "Interface Serial", "5- Taxa de dados", "baud rate"},
        {17, "Interface Ethernet", "6- Endereço IP do coletor", "collector IP address"},
        {18, "Interface Ethernet", "7- Porta TCP do coletor", "collector TCP port"},
        {19, "Interface Ethernet", "8- Endereço IP do Gateway", "gateway IP address"},
        {20, "Interface Ethernet", "9- Mascara de Sub-rede", "subnet mask"},
        {21, "Interface Ethernet", "10- Endereço IP do computador", "PC IP address"},
        {22, "Interface Ethernet", "11- Porta TCP do computador", "PC TCP port"},
        {6, "Memória", "12- Capacidade de memória", "memory capacity in bytes"},
        {23, "Tabelas", "13- Total cartões", "total card records (read)"},
        {622, "Tabelas", "13- Total cartões", "total card records (write)"},
        {24, "Tabelas", "14- Total jornadas", "total schedule tables"},
        {25, "Tabelas", "15- Total mensagens", "total programmable messages"},
        {26, "Tabelas", "16- Total toques", "total bell rings"},
        {86, "Tabelas", "17- Consulta tabela de cartões", "card-table lookup enabled"},
        {173, "Tabelas", "18- Sobrescrever_memória_dados", "overwrite the data memory when full"},
    };
    addReader(p, 36, 19, "Leitor 1");
    addRelays(p, 118, 26, "Leitor 1");
    addReader(p, 46, 38, "Leitor 2");
    addRelays(p, 130, 45, "Leitor 2");
    p.push_back({56, "Leitor 3", "57- Tipo de leitor", "channel 3 reader type"});
    p.push_back({57, "Leitor 3", "58- Quantidade de digitos", "channel 3 digits"});
    p.push_back({63, "Leitor 3", "59- Modo de operação", "channel 3 operation mode"});
    p.push_back({62, "Leitor 3", "60- Sentido do registro", "channel 3 direction"});
    p.push_back({61, "Leitor 3", "61- Identificação do registro", "channel 3 direction identification"});
    addRelays(p, 142, 62, "Leitor 3");
    p.push_back({66, "Teclado", "74- Estado teclado", "keypad state"});
    p.push_back({67, "Teclado", "75- Quantidade de digitos", "keypad digits"});
    p.push_back({68, "Teclado", "76- Sentido registro", "keypad direction"});
    addRelays(p, 154, 77, "Teclado");
    const std::vector<Parameter> rest = {
        {78, "Descarga automática de dados", "89- estado", "automatic data download enabled"},
        {79, "Descarga automática de dados", "90- dia da semana", "download day(s)"},
        {80, "Descarga automática de dados", "91- hora inicio", "download hour"},
        {172, "Descarga automática de dados", "92- minuto inicio", "download minute"},
        {74, "Horário de verão", "93- estado", "automatic daylight-saving change enabled"},
        {75, "Horário de verão", "94- dia inicio", "daylight-saving start day"},
        {170, "Horário de verão", "95- mês inicio", "daylight-saving start month"},
        {76, "Horário de verão", "96- dia fim", "daylight-saving end day"},
        {171, "Horário de verão", "97- mês fim", "daylight-saving end month"},
        {81, "Mensagem de apresentação", "98- estado", "presentation message enabled"},
        {82, "Mensagem de apresentação", "99- Linha1", "presentation message line 1"},
        {83, "Mensagem de apresentação", "100- Linha2", "presentation message line 2"},
        {84, "Mensagem de cumprimento", "101- estado", "greeting message enabled"},
        {85, "Mensagem de geral", "102- número", "general message number"},
        {87, "Senha de acesso restrito", "103- senha", "restricted-access password"},
        {88, "Cartão mestre", "104- número", "master card number"},
        {89, "No-break", "105- estado", "energy saving in no-break mode"},
        {90, "Modo de operação", "106- estado", "operation mode"},
        {91, "Retorno do modo on-line", "107- estado", "return from on-line mode"},
        {96, "Resposta do servidor", "108- Tempo", "server reply wait in seconds"},
        {92, "Barreira fisica", "109- tipo de barreira", "physical barrier"},
        {166, "Entradas digitais", "110- entrada digital 1", "digital input 1"},
        {167, "Entradas digitais", "111- entrada digital 2", "digital input 2"},
        {168, "Catraca", "112- Giro horário", "turnstile clockwise turn"},
        {169, "Catraca", "113- Giro anti-horário", "turnstile anticlockwise turn"},
    };
    p.insert(p.end(), rest.begin(), rest.end());
    for (int n = 98; n <= 117; ++n) {
        int message = (n - 98) / 2;
        int line = (n - 98) % 2 + 1;
        p.push_back({n, "funções",
                     key(114 + (n - 98), "Mensagem " + std::to_string(message) + " Linha" + std::to_string(line)),
                     "function message " + std::to_string(message) + " line " + std::to_string(line)});
    }
    p.push_back({281, "", "", "push-button time of digital input 1"});
    p.push_back({282, "", "", "push-button time of digital input 2"});
    p.push_back({283, "", "", "on-line event: clock error"});
    p.push_back({284, "", "", "on-line event: AC power loss and return"});
    p.push_back({285, "", "", "on-line event: digital ports and push buttons"});
    p.push_back({286, "", "", "on-line event: identifier check on return to on-line"});
    return p;
}

const std::vector<Parameter> &table()
{
    static const std::vector<Parameter> t = build();
    return t;
}

void range(std::vector<int> &out, int from, int to)
{
    for (int n = from; n <= to; ++n)
        out.push_back(n);
}

std::vector<int> buildReadList()
{
    std::vector<int> l = {13, 14, 8, 16};
    range(l, 17, 22);
    range(l, 23, 26);
    l.insert(l.end(), {86, 173});
    range(l, 36, 42);
    range(l, 118, 129);
    range(l, 46, 52);
    range(l, 130, 141);
    l.insert(l.end(), {56, 57, 63, 62, 61});
    range(l, 142, 153);
    l.insert(l.end(), {66, 67, 68});
    range(l, 154, 165);
    l.insert(l.end(), {78, 79, 80, 172, 74, 75, 170, 76, 171});
    range(l, 81, 85);
    range(l, 87, 91);
    l.insert(l.end(), {96, 92});
    range(l, 166, 169);
    range(l, 98, 117);
    return l;
}

} // namespace

std::span<const Parameter> all()
{
    return table();
}

const Parameter *find(int number)
{
    const auto &t = table();
    auto it = std::find_if(t.begin(), t.end(), [number](const Parameter &p) { return p.number == number; });
    return it == t.end() ? nullptr : &*it;
}

const std::vector<int> &readList()
{
    static const std::vector<int> l = buildReadList();
    return l;
}

const std::vector<int> &writeList()
{
    static const std::vector<int> l = [] {
        std::vector<int> w = readList();
        std::replace(w.begin(), w.end(), 23, 622);
        return w;
    }();
    return l;
}

} // namespace vantacomm::catalogue
