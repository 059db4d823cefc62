#include "vantaconfig2/exchange.h"

#include "paramedit/q2form.h"
#include "suite/text.h"

#include <algorithm>

namespace vantaconfig2 {
namespace {

const char *kCaption = "Vanta-Q Command";
const char *kUpdateMemory =
    "Verifique se os parâmetros referentes à alocação de memória diferem dos atuais valores\r"
    "gravados no coletor. Caso estes estejam alterados, é necessário a formatação parcial da memória\r"
    "do coletor.\rCertifique-se de ter efetuado a coleta de todos os dados armazenados na memória\r"
    "do coletor antes de prosseguir. Deseja atualizar os dados?";
const char *kFormatTcp =
    "Os parâmetros referentes à alocação de memória foram atualizados e\rgravados no coletor. Caso estes "
    "estejam alterados, é necessário a formatação parcial da memória\rdo coletor.\rDeseja efetuar a "
    "formatação parcial da memóriade dados?";
const char *kFormatSerial =
    "Os parâmetros referentes à alocação de memória foram atualizados e gravados no coletor.\rCaso estes "
    "estejam alterados, é necessário a formatação parcial da memória\rdo coletor.\rDeseja efetuar a "
    "formatação parcial da memóriade dados?";
const char *kReallyFormat = "Deseja realmente proseguir?";

const char *kReadOkTcp = "Leitura de parâmetros realizada com sucesso!";
const char *kReadOkSerial = "Leitura dos Parâmetros realizada com sucesso!";
const char *kWriteOk = "Atualização realizada com sucesso!";
const char *kReadError = "Erro na leitura dos parâmetros";
const char *kWriteError = "Erro na escrita dos parâmetros";

// A reply's command (field 4), parameter (field 5) and value (field 6).
struct ReplyFields {
    std::string command, parameter, value;
};

ReplyFields fieldsOf(std::string_view line)
{
    for (int i = 0; i < 3; ++i)
        suite::takeField(line);
    ReplyFields f;
    f.command = suite::takeField(line);
    f.parameter = suite::takeField(line);
    f.value = suite::takeField(line);
    return f;
}

// The link error of a tab whose link is not open (Ethernet model).
std::string linkError(Operation op, bool write, Origin origin)
{
    std::string base = write ? kWriteError : kReadError;
    switch (op) {
    case Operation::Channel1: return base + " do canal 1";
    case Operation::Channel2: return base + " do canal 2";
    case Operation::Channel3: return base + " do canal 3";
    case Operation::Keypad:
        return base + (write || origin == Origin::SubTab ? " do canal teclado" : " do canal Teclado");
    default: return base;
    }
}

} // namespace

Exchange::Exchange(ExchangeHost &host, Link link)
    : m_host(host)
    , m_link(link)
{
}

void Exchange::setLink(Link link)
{
    if (link != m_link)
        stop();
    m_link = link;
}

// ---------------------------------------------------------------- link

void Exchange::serialOpened()
{
    m_codec.clear();
    m_host.log("Porta Serial Aberta...");
}

void Exchange::serialOpenFailed()
{
    error("Porta serial não foi aberta");
}

void Exchange::serialClosed()
{
    m_host.log("Porta Serial fechada...");
}

void Exchange::tcpConnecting(Micros now)
{
    m_codec.clear();
    m_connectDeadline = now + kConnectLimit;
}

void Exchange::tcpConnected(std::string_view peer)
{
    m_connectDeadline.reset();
    m_host.log("Conexão ativa para o IP " + std::string(peer));
}

void Exchange::tcpFailed(Micros)
{
    if (m_connectDeadline) {
        m_connectDeadline.reset();
        m_host.log("Conexão não estabelecida com o coletor");
        return;
    }
    stop();
    error("Erro na comunicação com o coletor");
}

void Exchange::tcpClosed(std::string_view address)
{
    m_connectDeadline.reset();
    if (m_link == Link::Tcp)
        stop();
    m_host.log("Conexão desativada para o IP " + std::string(address));
}

// ---------------------------------------------------------------- starting

bool Exchange::checkLink(Operation op, bool write, Origin origin)
{
    if (m_host.linkOpen())
        return true;
    error(m_link == Link::Tcp ? linkError(op, write, origin) : "Porta serial não está aberta");
    return false;
}

void Exchange::read(Micros now, Operation op, Origin origin)
{
    m_operation = op;
    if (!checkLink(op, false, origin))
        return;
    start(now, op, false);
}

void Exchange::write(Micros now, Operation op)
{
    if (op == Operation::Schedule || op == Operation::Events)
        m_operation = op;
    if (op != Operation::Memory) {
        if (checkLink(op, true, Origin::Tab))
            start(now, op, true);
        return;
    }
    // The memory allocation may need the data memory formatted: ask first
    // (the serial port is checked before the question, TCP after it).
    if (m_link == Link::Serial && !checkLink(op, true, Origin::Tab))
        return;
    stop();
    m_phase = Phase::Asking;
    m_running = op;
    m_write = true;
    m_host.ask({Question::Id::UpdateMemory, kCaption, kUpdateMemory});
}

std::string Exchange::lineFor(std::string_view body) const
{
    return vantaline::request(m_pc, m_collector, body);
}

void Exchange::start(Micros now, Operation op, bool write)
{
    stop();
    Form form = m_host.form();
    m_pc = std::to_string(form.controls.number(paramedit::q2::kPc));
    m_collector = std::to_string(form.controls.number(paramedit::q2::kCollector));
    m_running = op;
    m_write = write;
    m_list = write ? writeList(op) : readList(op);
    std::vector<std::string> requests;
    for (int n : m_list) {
        std::string body = (write ? "0;8;" : "0;7;") + std::to_string(n) + ";";
        if (write) {
            auto value = encodeValue(n, form);
            if (!value) {
                error(kWriteError);
                return;
            }
            body += *value + ";";
        }
        requests.push_back(lineFor(body));
    }
    m_readBack = ReadBack{};
    m_answered.assign(m_list.size(), false);
    m_count = 0;
    m_lastCommand = write ? "8" : "7";
    m_next = 0;
    m_silenceFrom.reset();

    const int n = static_cast<int>(m_list.size());
    m_progress = Progress{};
    m_progress.shown = true;
    if (m_link == Link::Tcp) {
        m_codec.clear();
        m_lines.clear();
        bool twiceAttention = write && (op == Operation::Keypad || op == Operation::Schedule || op == Operation::Memory);
        for (int i = 0; i < (twiceAttention ? 2 : 1); ++i)
            m_lines.push_back(lineFor("1;"));
        bool doubled = write && op != Operation::Events;
        for (const auto &r : requests)
            for (int i = 0; i < (doubled ? 2 : 1); ++i)
                m_lines.push_back(r);
        m_progress.maximum = static_cast<int>(m_lines.size()) + 2 + n;
        m_phase = Phase::Sending;
        publish();
        sendLine(m_lines[0]);
        m_next = 1;
        m_deadline = now + kTcpLinePause;
        return;
    }
    m_lines = std::move(requests);
    if (write && op == Operation::Functions)
        m_writeInterval = 1000 * kMs;
    m_interval = write ? m_writeInterval : kSerialReadTick;
    m_progress.maximum = 2 * n + 2;
    m_phase = Phase::Ticking;
    publish();
    m_deadline = now + m_interval;
}

void Exchange::sendLine(const std::string &line)
{
    m_host.trace(true, line);
    m_host.send(line);
    advance();
}

// ---------------------------------------------------------------- timers

std::optional<Micros> Exchange::nextDeadline() const
{
    std::optional<Micros> d = m_deadline;
    auto earliest = [&d](std::optional<Micros> t) {
        if (t && (!d || *t < *d))
            d = t;
    };
    earliest(m_connectDeadline);
    if (m_phase == Phase::Waiting && m_silenceFrom)
        earliest(*m_silenceFrom + kSilence);
    return d;
}

void Exchange::handleTimers(Micros now)
{
    if (m_connectDeadline && *m_connectDeadline <= now) {
        m_connectDeadline.reset();
        m_host.log("Conexão não estabelecida com o coletor");
        m_host.closeLink();
    }
    if (m_phase == Phase::Waiting && m_silenceFrom && *m_silenceFrom + kSilence <= now) {
        // Nothing came back: the outcome the replies would have given.
        finish(false, m_write ? kWriteError : kReadError);
        sendLine(lineFor("50;"));
        m_phase = Phase::Idle;
    }
    while (m_deadline && *m_deadline <= now) {
        Micros at = *m_deadline;
        m_deadline.reset();
        step(at);
    }
}

void Exchange::step(Micros now)
{
    switch (m_phase) {
    case Phase::Sending:
        if (m_next < m_lines.size()) {
            sendLine(m_lines[m_next++]);
            m_deadline = now + kTcpLinePause;
            return;
        }
        if (m_running == Operation::Memory && m_write) {
            m_phase = Phase::AfterSend;
            m_host.ask({Question::Id::FormatMemory, kCaption, kFormatTcp});
            return;
        }
        awaitTcpReplies(now);
        return;
    case Phase::Interpreting:
        tcpStep(now);
        return;
    case Phase::Formatting:
        if (m_next < m_lines.size()) {
            sendLine(m_lines[m_next++]);
            m_deadline = now + kTcpLinePause;
            return;
        }
        m_phase = Phase::Idle;
        m_host.closeLink();
        closeProgress();
        return;
    case Phase::Ticking:
        serialTick(now);
        return;
    default:
        return;
    }
}

// One step of the TCP interpretation: the attention reply first, then one
// line for each parameter of the list, 25 ms apart.
void Exchange::awaitTcpReplies(Micros now)
{
    m_silenceFrom = now;
    m_phase = Phase::Waiting;
    if (m_codec.buffered() > 0) {
        m_phase = Phase::Interpreting;
        m_next = 0;
        m_deadline = now + kTcpStep;
    }
}

void Exchange::tcpStep(Micros now)
{
    const std::size_t n = m_list.size();
    std::size_t index = m_next++;
    std::optional<std::string> line = m_codec.takeLine();
    if (line) {
        m_host.trace(false, *line);
        advance();
    }
    if (index > 0) {
        int expected = m_list[index - 1];
        if (line) {
            ReplyFields f = fieldsOf(*line);
            bool counted = true;
            if (f.command == "7" && f.parameter == std::to_string(expected)) {
                Form form = m_host.form();
                FormChange change;
                auto result = m_readBack.apply(expected, f.value, form, change);
                if (result == ReadBack::Result::NotANumber)
                    counted = false;   // ignored, as if unanswered
                else if (!change.empty())
                    m_host.apply(change);
            }
            if (counted) {
                ++m_count;
                m_lastCommand = f.command;
            }
        } else if (index == 1 && m_running == Operation::Other) {
            m_progress.outcome = Progress::Outcome::Error;
            m_progress.errorText = "Comunicação não estabelecida com o coletor";
            publish();
        }
    }
    if (m_next <= n) {
        m_deadline = now + kTcpStep;
        return;
    }
    bool read = m_lastCommand == "7";
    bool success = m_count == static_cast<int>(n);
    finish(success, success ? (read ? kReadOkTcp : kWriteOk) : (read ? kReadError : kWriteError));
    sendLine(lineFor("50;"));
    // Later replies (the second answer to each doubled write) are not
    // interpreted again.
    m_codec.clear();
    m_phase = Phase::Idle;
}

// One tick of a serial timer: the attention request, the requests of the
// list, the closing request, then the outcome.
void Exchange::serialTick(Micros now)
{
    const std::size_t n = m_list.size();
    std::size_t stepNo = ++m_next;
    if (stepNo == n + 3) {
        bool all = std::all_of(m_answered.begin(), m_answered.end(), [](bool b) { return b; });
        if (all)
            finish(true, m_write ? kWriteOk : kReadOkSerial);
        else
            finish(false, m_write ? "Erro na escrita dos parâmetros!" : "Erro na leitura dos parâmetros!");
        if (m_write && m_running == Operation::Memory) {
            m_phase = Phase::AfterSend;
            m_host.ask({Question::Id::FormatMemory, kCaption, kFormatSerial});
            return;
        }
        m_phase = Phase::Idle;
        return;
    }
    std::string line;
    if (stepNo == 1) {
        line = lineFor("1;");
    } else if (stepNo <= n + 1) {
        line = m_lines[stepNo - 2];
        int param = m_list[stepNo - 2];
        if (m_write && m_running == Operation::Other && (param == 82 || param == 83))
            m_interval = m_writeInterval = 500 * kMs;
    } else {
        line = lineFor("50;");
        if (m_write && (m_running == Operation::Other || m_running == Operation::Functions))
            m_interval = m_writeInterval = 50 * kMs;
    }
    if (m_host.linkOpen())
        sendLine(line);
    else
        m_host.log("Erro, porta serial não está aberta...");
    m_deadline = now + m_interval;
}

// ---------------------------------------------------------------- replies

void Exchange::received(Micros now, std::string_view bytes)
{
    if (bytes.empty())
        return;
    if (m_link == Link::Serial) {
        m_codec.feed(bytes);
        takeSerialLines();
        return;
    }
    switch (m_phase) {
    case Phase::Sending:
    case Phase::AfterSend:
    case Phase::Interpreting:
        m_codec.feed(bytes);
        return;
    case Phase::Waiting:
        m_codec.feed(bytes);
        m_silenceFrom = now;
        m_phase = Phase::Interpreting;
        m_next = 0;
        m_deadline = now + kTcpStep;
        return;
    default:
        return;   // surplus replies of an exchange that has ended
    }
}

void Exchange::takeSerialLines()
{
    while (auto line = m_codec.takeLine())
        interpretSerial(*line);
}

// Serial replies are matched by command and parameter, in any order.
void Exchange::interpretSerial(const std::string &line)
{
    m_host.trace(false, line);
    ReplyFields f = fieldsOf(line);
    auto number = suite::parseInt(f.parameter);
    if (!number || (f.command != "7" && f.command != "8"))
        return;
    int n = static_cast<int>(*number);
    bool read = f.command == "7";
    if (read) {
        const auto &list = readList(m_operation);
        if (std::find(list.begin(), list.end(), n) == list.end())
            return;
        Form form = m_host.form();
        FormChange change;
        if (m_readBack.apply(n, f.value, form, change) == ReadBack::Result::NotANumber)
            return;   // ignored, as if unanswered
        if (!change.empty())
            m_host.apply(change);
    }
    if (m_phase != Phase::Ticking || read == m_write)
        return;
    for (std::size_t i = 0; i < m_list.size(); ++i) {
        if (m_list[i] != n || m_answered[i])
            continue;
        m_answered[i] = true;
        ++m_count;
        advance();
        // The memory allocation goes on from the request answered.
        if (m_running == Operation::Memory)
            m_next = i + 2;
        break;
    }
}

// ---------------------------------------------------------------- answers

void Exchange::answer(Micros now, bool yes)
{
    if (m_phase == Phase::Asking) {
        m_phase = Phase::Idle;
        if (!yes)
            return;
        if (checkLink(Operation::Memory, true, Origin::Tab))
            start(now, Operation::Memory, true);
        return;
    }
    if (m_phase != Phase::AfterSend)
        return;
    if (!yes) {
        m_questionsLeft = 0;
        if (m_link == Link::Tcp) {
            // On to the replies, as without the format.
            awaitTcpReplies(now);
        } else {
            m_phase = Phase::Idle;
        }
        return;
    }
    if (m_questionsLeft == 0) {
        m_questionsLeft = 1;
        m_host.ask({Question::Id::ReallyFormat, kCaption, kReallyFormat});
        return;
    }
    m_questionsLeft = 0;
    std::string format = lineFor("49;");
    if (m_link == Link::Serial) {
        if (m_host.linkOpen())
            sendLine(format);
        m_phase = Phase::Idle;
        closeProgress();
        return;
    }
    m_lines = {format, format};
    m_phase = Phase::Formatting;
    sendLine(m_lines[0]);
    m_next = 1;
    m_deadline = now + kTcpLinePause;
}

// ---------------------------------------------------------------- progress

void Exchange::advance()
{
    // Once the outcome is shown the bar stays where the outcome left it.
    if (m_progress.shown && m_progress.outcome == Progress::Outcome::None
        && m_progress.value < m_progress.maximum) {
        ++m_progress.value;
        publish();
    }
}

void Exchange::finish(bool success, std::string text)
{
    if (!success) {
        error(std::move(text));
        return;
    }
    m_progress.shown = true;
    m_progress.value = m_progress.maximum;
    m_progress.outcome = Progress::Outcome::Success;
    m_progress.successText = std::move(text);
    m_progress.errorText.clear();
    m_progress.closeShown = true;
    publish();
}

void Exchange::error(std::string text)
{
    m_progress.shown = true;
    m_progress.value = 0;
    m_progress.outcome = Progress::Outcome::Error;
    m_progress.errorText = std::move(text);
    m_progress.successText.clear();
    m_progress.closeShown = true;
    publish();
}

void Exchange::closeProgress()
{
    m_progress = Progress{};
    publish();
}

void Exchange::stop()
{
    m_phase = Phase::Idle;
    m_deadline.reset();
    m_silenceFrom.reset();
    m_questionsLeft = 0;
}

void Exchange::publish()
{
    m_host.progressChanged(m_progress);
}

} // namespace vantaconfig2
