#include "vantacomm/session.h"

#include "suite/cp1252.h"
#include "suite/fileio.h"
#include "suite/text.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace vantacomm {
namespace {

constexpr Micros kStartDelay = 100 * kMillisecond;
constexpr Micros kConnectDeadline = 1000 * kMillisecond;
constexpr Micros kAttentionTimeout = 5000 * kMillisecond;
constexpr Micros kElapsedTick = 25 * kMillisecond;
constexpr Micros kAutomaticClose = 2000 * kMillisecond;
constexpr Micros kCloseClicked = 10 * kMillisecond;

const char *const kNoReply = "O coletor não respondeu ao chamado.";
const char *const kNotConnected = "Conexão não estabelicida com o Coletor";
const char *const kInProgress = "Em progresso...";
const char *const kTooLong = "O coletor enviou uma linha longa demais.";
const char *const kWaiting = "Em progresso, por favor aguarde...";
const char *const kDone = "Operação concluída.";
const char *const kStopped = "Operação interrompida.";
const char *const kNoOutcome = "A operação terminou sem resultado.";
constexpr std::size_t kMaxLine = 8192;

std::string elapsedText(Micros elapsed)
{
    long long ms = elapsed / kMillisecond;
    char buf[64];
    std::snprintf(buf, sizeof buf, "Tempo decorrido = %02lld:%02lld,%03lld", ms / 60000, (ms / 1000) % 60, ms % 1000);
    return buf;
}

} // namespace

Session::Session(CommandLine commandLine, std::string programFolder, SessionHost &host,
                 suite::Files &files, Micros now)
    : m_cmd(std::move(commandLine))
    , m_folder(std::move(programFolder))
    , m_host(host)
    , m_files(files)
    , m_now(now)
{
    m_codec.setKey(m_cmd.keyByte());
    if (m_cmd.mode() == RunMode::Automatic)
        m_view.closeVisible = false;
    m_timers[static_cast<int>(TimerId::TimedOut)].interval = kAttentionTimeout;
    if (m_cmd.isTcp())
        startTimer(TimerId::Connect, kConnectDeadline);
    startTimer(TimerId::Start, kStartDelay);
}

Session::~Session() = default;

std::string Session::resultFilePath() const
{
    return suite::joinPath(m_folder, "info.txt");
}

// ---------------------------------------------------------------- timers

void Session::startTimer(TimerId id, Micros interval)
{
    Timer &t = m_timers[static_cast<int>(id)];
    t.enabled = true;
    t.interval = interval;
    t.due = m_now + interval;
}

void Session::stopTimer(TimerId id)
{
    Timer &t = m_timers[static_cast<int>(id)];
    // The elapsed time stops where the run stands, not at the last 25 ms tick.
    if (id == TimerId::Increment && t.enabled)
        m_view.elapsed = elapsedText(m_now - m_started);
    t.enabled = false;
}

std::optional<Micros> Session::nextDeadline() const
{
    std::optional<Micros> next;
    for (const Timer &t : m_timers)
        if (t.enabled && (!next || t.due < *next))
            next = t.due;
    return next;
}

void Session::handleTimers(Micros now)
{
    if (now > m_now)
        m_now = now;
    while (!m_ended) {
        int fired = -1;
        for (int i = 0; i < kTimerCount; ++i)
            if (m_timers[i].enabled && m_timers[i].due <= m_now && (fired < 0 || m_timers[i].due < m_timers[fired].due))
                fired = i;
        if (fired < 0)
            return;
        // Window timers repeat until stopped; a late tick does not queue more.
        m_timers[fired].due = m_now + m_timers[fired].interval;
        switch (static_cast<TimerId>(fired)) {
        case TimerId::Start:
            stopTimer(TimerId::Start);
            openTransport();
            break;
        case TimerId::Connect:
            connectDeadline();
            break;
        case TimerId::TimedOut:
            replyTimedOut();
            break;
        case TimerId::Increment:
            tick();
            break;
        case TimerId::Close:
            endRun();
            break;
        case TimerId::Line:
            stopTimer(TimerId::Line);
            received(m_now, {});
            break;
        case TimerId::EnvioVQ:
        case TimerId::RecebeVQ:
            if (m_operation)
                m_operation->timer(*this, static_cast<TimerId>(fired));
            break;
        }
    }
}

void Session::tick()
{
    m_view.elapsed = elapsedText(m_now - m_started);
    publish();
}

// ---------------------------------------------------------------- transport

void Session::openTransport()
{
    m_phase = Phase::Opening;
    const OperationInfo *info = m_cmd.operation();
    if (auto fault = m_cmd.fault()) {
        stopTimer(TimerId::Connect);
        m_badCommandLine = true;
        fail(*fault);
        return;
    }
    TransportSpec spec;
    spec.tcp = m_cmd.isTcp();
    if (spec.tcp) {
        auto address = normaliseAddress(m_cmd.arg(2));
        auto port = suite::parseInt(m_cmd.arg(3));
        if (!address || !port || *port < 1 || *port > 65535) {
            stopTimer(TimerId::Connect);
            m_badCommandLine = true;
            fail(!address ? "Endereço IP inválido: \"" + m_cmd.arg(2) + "\""
                          : "Porta TCP inválida: \"" + m_cmd.arg(3) + "\"");
            return;
        }
        spec.address = *address;
        spec.tcpPort = static_cast<int>(*port);
    } else {
        auto com = suite::parseInt(m_cmd.arg(2));
        if (!com || *com < 1 || *com > 255) {
            m_badCommandLine = true;
            fail("Porta serial inválida: \"" + m_cmd.arg(2) + "\"");
            return;
        }
        spec.comNumber = static_cast<long>(*com);
        spec.baud = baudFromArgument(m_cmd.arg(3));
    }
    m_host.openTransport(spec);
}

void Session::transportOpened(Micros now)
{
    m_now = std::max(m_now, now);
    if (m_phase != Phase::Opening)
        return;
    m_connected = true;
    stopTimer(TimerId::Connect);
    const OperationInfo &info = *m_cmd.operation();
    if (info.kind == OperationKind::Raw) {
        std::string code = std::to_string(info.code);
        std::string line = info.code == op::LeaveMaintenance ? std::string(50, '\x1B') : code + ";" + vantaline::kCR;
        log(line, true);
        transmit(line);
        advanceProgress();
        m_phase = Phase::Closing;
        m_view.information = kInProgress;
        stopTimer(TimerId::Increment);
        if (mode() != RunMode::Interactive)
            endRunAfter(kAutomaticClose);
        m_view.progress = m_view.progressMax;
        showInfo(std::string(info.successText));
        return;
    }
    m_operation = makeOperation(info);
    startDialogue();
}

void Session::transportFailed(Micros now, const std::string &error)
{
    m_now = std::max(m_now, now);
    if (m_phase != Phase::Opening)
        return;
    stopTimer(TimerId::Connect);
    fail(error);
}

void Session::socketError(Micros now)
{
    m_now = std::max(m_now, now);
    // Once the outcome is known the collector may drop the link as it likes.
    if (m_phase == Phase::Closing || m_phase == Phase::Ended || m_phase == Phase::Created)
        return;
    std::string text = kNotConnected + abandon();
    if (mode() == RunMode::Silent) {
        std::string error;
        m_files.write(resultFilePath(), "ERRO\r\n", &error);
        m_result = Result::Error;
        m_outcomeText = text;
        endRun();
        return;
    }
    showError(text);
}

void Session::connectDeadline()
{
    if (m_connected) {
        stopTimer(TimerId::Connect);
        return;
    }
    stopTimer(TimerId::TimedOut);
    stopTimer(TimerId::Increment);
    stopTimer(TimerId::Connect);
    fail(kNoReply);
}

bool Session::transportOpen() const
{
    return m_connected && m_host.transportIsOpen();
}

// ---------------------------------------------------------------- dialogue

void Session::startDialogue()
{
    if (m_operation) {
        if (auto error = m_operation->prepare(*this)) {
            fail(*error);
            return;
        }
    }
    std::string line = vantaline::request(pcNumber(), collectorNumber(), "1;");
    log(line, true);
    m_view.icon = View::Icon::None;
    m_view.message.clear();
    m_view.information = kWaiting;
    m_view.elapsed = "Tempo decorrido = 00:00,000";
    m_view.progress = 0;
    m_view.progressMax = 3;
    m_started = m_now;
    transmit(line);
    m_phase = Phase::AwaitingAttention;
    advanceProgress();
    startTimer(TimerId::Increment, kElapsedTick);
    startTimer(TimerId::TimedOut, m_timers[static_cast<int>(TimerId::TimedOut)].interval);
    publish();
}

void Session::sendRequest(std::string_view body, Micros timeout)
{
    std::string line = vantaline::request(pcNumber(), collectorNumber(), body);
    m_timers[static_cast<int>(TimerId::TimedOut)].interval = timeout;
    log(line, true);
    transmit(line);
    advanceProgress();
    startTimer(TimerId::TimedOut, timeout);
}

void Session::sendLine(std::string_view body)
{
    std::string line = vantaline::request(pcNumber(), collectorNumber(), body);
    log(line, true);
    transmit(line);
}

void Session::sendClosing()
{
    std::string line = vantaline::request(pcNumber(), collectorNumber(), "50;");
    log(line, true);
    transmit(line);
    advanceProgress();
    m_phase = Phase::Closing;
    // Once the outcome stands, the window does not go back to "in progress".
    if (!m_outcomeShown)
        m_view.information = kInProgress;
    stopTimer(TimerId::Increment);
    stopTimer(TimerId::TimedOut);
    if (mode() != RunMode::Interactive)
        endRunAfter(kAutomaticClose);
    publish();
}

void Session::received(Micros now, std::string_view bytes)
{
    m_now = std::max(m_now, now);
    if (m_ended)
        return;
    m_codec.feed(bytes);
    // No reply is anywhere near this long: a line that grows past it is a
    // fault of the link, not a reply to wait for.
    if (m_codec.buffered() > kMaxLine && !m_codec.hasLine()) {
        m_codec.clear();
        lineTooLong();
        return;
    }
    // One line per arrival; a further complete line waits for its own turn
    // of the event loop instead of for the next bytes, which may never come.
    auto line = m_codec.takeLine();
    if (m_codec.hasLine())
        startTimer(TimerId::Line, 0);
    if (!line)
        return;
    log(*line, false);
    if (line->size() > kMaxLine) {
        lineTooLong();
        return;
    }
    dispatch(*line);
}

// A line longer than any reply: a fault of the link, which ends the run.
void Session::lineTooLong()
{
    if (m_phase != Phase::AwaitingAttention && m_phase != Phase::Dialogue)
        return;
    if (m_phase == Phase::Dialogue)
        sendClosing();
    fail(kTooLong);
}

void Session::dispatch(const std::string &line)
{
    auto reply = vantaline::Reply::parse(line);
    if (!reply.addressedFrom(collectorNumber(), pcNumber()) || !reply.command)
        return;
    long command = *reply.command;
    if (m_phase == Phase::AwaitingAttention && command == 1) {
        stopTimer(TimerId::TimedOut);
        advanceProgress();
        m_phase = Phase::Dialogue;
        if (m_operation)
            m_operation->attentionReply(*this);
        publish();
        return;
    }
    if (m_phase == Phase::Closing && m_operation && m_operation->servesAfterClosing(command)) {
        m_operation->reply(*this, command, reply.rest);
        publish();
        return;
    }
    if (m_phase != Phase::Dialogue || !m_operation || !m_operation->serves(command))
        return;
    stopTimer(TimerId::TimedOut);
    m_operation->reply(*this, command, reply.rest);
    publish();
}

void Session::replyTimedOut()
{
    stopTimer(TimerId::TimedOut);
    stopTimer(TimerId::Increment);
    fail(kNoReply);
}

void Session::answer(Micros now, int question, bool yes)
{
    m_now = std::max(m_now, now);
    if (m_operation && !m_ended)
        m_operation->answer(*this, question, yes);
    publish();
}

void Session::ask(const Question &question)
{
    m_host.ask(question);
}

// ---------------------------------------------------------------- outcome

void Session::outcome(View::Icon icon, const std::string &text, bool error)
{
    m_view.icon = icon;
    m_view.message = text;
    // The bar and the phase agree with the outcome; a count stays.
    m_view.progress = m_view.progressMax;
    if (m_view.information == kInProgress || m_view.information == kWaiting)
        m_view.information = error ? kStopped : kDone;
    m_outcomeShown = true;
    m_result = error ? Result::Error : Result::Ok;
    m_outcomeText = text;
    m_host.beep(error);
    if (mode() == RunMode::Interactive)
        m_view.closeEnabled = true;
    std::string why;
    m_files.write(resultFilePath(), error ? "ERRO\r\n" : "OK\r\n", &why);
    publish();
}

void Session::showInfo(const std::string &text)
{
    outcome(View::Icon::Info, text, false);
}

void Session::showSuccess(const std::string &text)
{
    if (mode() == RunMode::Automatic)
        endRunAfter(kAutomaticClose);
    outcome(View::Icon::Success, text, false);
}

void Session::showError(const std::string &text)
{
    outcome(View::Icon::Error, text, true);
}

// An error that ends the run: what the operation must not lose is saved, the
// bar goes to its end, the error is shown, and in the automatic modes the run
// ends 2 s later.
void Session::fail(const std::string &reason)
{
    std::string text = reason + abandon();
    stopTimer(TimerId::Increment);
    stopTimer(TimerId::TimedOut);
    m_view.progress = m_view.progressMax;
    if (m_phase != Phase::Ended)
        m_phase = Phase::Closing;
    if (mode() != RunMode::Interactive)
        endRunAfter(kAutomaticClose);
    showError(text);
}

void Session::badReply(std::string_view rest)
{
    showError("O coletor enviou uma resposta inválida: \"" + suite::cp1252::toUtf8(rest) + "\"");
    sendClosing();
}

void Session::setInformation(const std::string &text)
{
    m_view.information = text;
    publish();
}

void Session::addProgressMax(int n)
{
    // A collector that keeps announcing counts must not wrap the bar round.
    long long sum = static_cast<long long>(m_view.progressMax) + n;
    m_view.progressMax = static_cast<int>(std::clamp<long long>(sum, 0, std::numeric_limits<int>::max()));
}

void Session::advanceProgress()
{
    if (m_view.progress < m_view.progressMax)
        ++m_view.progress;
}

void Session::setProgress(int position, int maximum)
{
    m_view.progressMax = maximum;
    m_view.progress = std::min(position, maximum);
}

void Session::publish()
{
    m_host.viewChanged(m_view);
}

// ---------------------------------------------------------------- ending

void Session::endRunAfter(Micros delay)
{
    startTimer(TimerId::Close, delay);
}

void Session::closeClicked(Micros now)
{
    m_now = std::max(m_now, now);
    if (m_view.closeEnabled)
        endRunAfter(kCloseClicked);
}

std::string Session::abandon()
{
    if (!m_operation || m_phase == Phase::Created || m_phase == Phase::Opening)
        return {};
    std::string note = m_operation->abandoned(*this);
    return note.empty() ? note : " " + note;
}

void Session::windowClosed()
{
    abandon();
    for (Timer &t : m_timers)
        t.enabled = false;
    m_phase = Phase::Ended;
    m_ended = true;
}

void Session::endRun()
{
    if (m_ended)
        return;
    windowClosed();
    m_host.endRun();
}

// ---------------------------------------------------------------- helpers

std::string Session::filePath(int position) const
{
    const std::string &name = m_cmd.arg(position);
    if (suite::hasFolderPart(name))
        return name;
    return suite::joinPath(m_folder, name);
}

bool Session::saveWorkingList()
{
    std::string error;
    if (m_files.write(filePath(7), suite::joinLinesCrlf(m_workingList), &error))
        return true;
    showError(error);
    return false;
}

void Session::reportFile(const std::string &path, int records)
{
    m_reportedFile = path;
    m_reportedRecords = records;
}

int Session::exitStatus() const
{
    if (m_badCommandLine)
        return 2;
    return m_result == Result::Ok ? 0 : 1;
}

std::string Session::outcomeLine() const
{
    std::string line;
    switch (m_result) {
    case Result::Ok:
        line = "OK: " + m_outcomeText;
        break;
    case Result::Error:
        line = "ERRO: " + m_outcomeText;
        break;
    case Result::None:
        line = std::string("ERRO: ") + kNoOutcome;
        break;
    }
    if (m_result == Result::Ok && m_reportedRecords >= 0)
        line += " " + std::to_string(m_reportedRecords) + (m_reportedRecords == 1 ? " registro em \"" : " registros em \"")
                + m_reportedFile + "\".";
    // One line: the breaks inside a text ("são: " CR text) become one blank.
    std::string out;
    for (char c : line) {
        if (c == '\r' || c == '\n') {
            if (!out.empty() && out.back() != ' ')
                out += ' ';
            continue;
        }
        out += c;
    }
    return out;
}

std::string Session::programFile(const std::string &name) const
{
    return suite::joinPath(m_folder, name);
}

std::string Session::pcNumber() const
{
    return suite::cp1252::fromUtf8(m_cmd.pcNumber());
}

std::string Session::collectorNumber() const
{
    return suite::cp1252::fromUtf8(m_cmd.collectorNumber());
}

void Session::log(std::string_view text, bool sent)
{
    m_host.monitor(vantaline::monitorLine(m_view.progress, sent, text));
}

void Session::transmit(std::string_view line)
{
    m_host.send(m_codec.mask(line));
}

} // namespace vantacomm
