#include "paramedit/inicopy.h"

#include "suite/cp1252.h"
#include "suite/text.h"

namespace paramedit {

const std::array<std::string_view, kFieldCount> &fieldKeys()
{
    static const std::array<std::string_view, kFieldCount> keys = {
        "1- Número do Coletor",
        "2- Número do Computador",
        "3- Modelo do coletor ",
        "4- Porta Serial ou Ip do Coletor",
        "5- Taxa de dados ou Porta TCP do Coletor",
        "6- IP do Gateway",
        "7- Mascara de Sub-Rede",
        "8- IP do Computador",
        "9- Porta TCP do Computador",
        "10- Tipo de leitor do canal 1",
        "11- Qtde de digitos do canal 1",
        "12- EX1C1",
        "13- EX2C1",
        "14- EX3C1",
        "15- EX4C1",
        "16- EX5C1",
        "17- EX6C1",
        "18- Sentido de controle do canal 1",
        "19- Tipo de leitor do canal 2",
        "20- Qtde de digitos do canal 2",
        "21- EX2C1",
        "22- EX2C2",
        "23- EX2C3",
        "24- EX2C4",
        "25- EX2C5",
        "26- EX2C6",
        "27- Sentido de controle do canal 2",
        "28- Tipo de leitor do canal 3",
        "29- Qtde de digitos do canal 3",
        "30- Modo de Operação do canal 3",
        "31- EX1C3",
        "32- EX2C3",
        "33- EX3C3",
        "34- EX4C3",
        "35- EX5C3",
        "36- Sentido de controle do canal 3",
        "37- Reservado",
        "38- Reservado",
        "39- Reservado",
        "40- Habilita mudança automática do Horário de Verão",
        "41- Dia do inicío do Horário de Verão",
        "42- Dia do fim do Horário de Verão",
        "43- Habilita descarga automática de dados",
        "44- Dia(s) das descargas automáticas de dados",
        "45- Horário da descarga automática de dados",
        "46- Reservado",
        "47- Habilitação da Mensagem de apresentação",
        "48- Linha 1 da mensagem de apresentação",
        "49- Linha 2 da mensagem de apresentação",
        "50- Habilitação da mensagem de cumprimento",
        "51- Senha de acesso ao grupo restrito",
        "52- Número do Cartão Mestre",
        "53- Habilitação de operação do No-Break",
        "54- Tamanho da memória do Coletor",
        "55- Tamanho da tabela de Cartões",
        "56- Tamanho da tabela de Jornadas",
        "57- Tamanho da tabela de mensagens",
        "58- Tamanho da tabela de Toque de Sinaleiro",
        "59- Número da mensagem geral",
        "60- Habilita consulta à tabela de cartões",
        "61- Habilita registro através do teclado",
        "62- Qtde de digitos aceitos no registro através do teclado",
        "63- Sentido do registro através do teclado",
        "64- Tempo de acionamento dos relés de controle de acesso",
        "65- Modo de operação do coletor",
    };
    return keys;
}

void fillIniCopy(suite::IniDocument &doc, std::string_view line)
{
    auto fields = suite::splitFields(line);
    for (std::size_t k = 0; k < fieldKeys().size(); ++k) {
        std::string_view value = k < fields.size() ? fields[k] : std::string_view();
        // A line break inside a value would start a line of its own.
        std::string v(value);
        for (char &c : v)
            if (c == '\r' || c == '\n')
                c = ' ';
        doc.setValue(kIniSection, suite::cp1252::fromUtf8(fieldKeys()[k]), v);
    }
}

} // namespace paramedit
