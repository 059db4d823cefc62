// The editor's conversation with the collector: reading a tab's parameters
// when it is shown and writing them when its send button is pressed, over
// the serial port or a TCP connection, with the progress window's states
// and the link's log lines. No I/O: the shell hands in link events,
// received bytes, timer ticks and the operator's answers, each stamped with
// a monotonic time in microseconds, and arms one timer for nextDeadline().
#pragma once

#include "vantaconfig2/requests.h"
#include "vantaconfig2/valuecoding.h"
#include "vantaline/codec.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantaconfig2 {

using Micros = std::int64_t;
constexpr Micros kMs = 1000;

enum class Link { Serial, Tcp };

// The progress window "Aguarde...".
struct Progress {
    enum class Outcome { None, Success, Error };
    bool shown = false;
    int value = 0;
    int maximum = 1;
    Outcome outcome = Outcome::None;
    std::string successText;   // UTF-8
    std::string errorText;
    bool closeShown = false;   // its "Fechar", enabled and focused
};

// A Yes/No question with the information icon.
struct Question {
    enum class Id { UpdateMemory, FormatMemory, ReallyFormat };
    Id id;
    std::string caption;
    std::string text;   // UTF-8, "\r" between lines
};

class ExchangeHost {
public:
    virtual ~ExchangeHost() = default;
    virtual void send(std::string_view bytes) = 0;
    virtual bool linkOpen() const = 0;
    // The window's values now, and a change to show.
    virtual Form form() const = 0;
    virtual void apply(const FormChange &change) = 0;
    virtual void progressChanged(const Progress &progress) = 0;
    virtual void log(std::string_view text) = 0;   // the information log, UTF-8
    virtual void ask(const Question &question) = 0;
    // The memory format on TCP ends with the connection closed.
    virtual void closeLink() = 0;
    // Every line sent (with its CR) or taken (without it).
    virtual void trace(bool sent, std::string_view line) { (void)sent; (void)line; }
};

// How a read was started: a channel's own tab names the keypad "Teclado",
// its sub-tab "teclado" in the link error.
enum class Origin { Tab, SubTab };

class Exchange {
public:
    // A collector that sends nothing for this long while an exchange waits
    // for it ends the exchange with its error.
    static constexpr Micros kSilence = 10000 * kMs;
    // A TCP connection not made by then is given up.
    static constexpr Micros kConnectLimit = 10000 * kMs;
    static constexpr Micros kTcpLinePause = 150 * kMs;
    static constexpr Micros kTcpStep = 25 * kMs;
    static constexpr Micros kSerialReadTick = 1000 * kMs;

    Exchange(ExchangeHost &host, Link link);

    void setLink(Link link);
    Link link() const { return m_link; }
    Operation operation() const { return m_operation; }
    const Progress &progress() const { return m_progress; }
    bool running() const { return m_phase != Phase::Idle; }
    Micros writeInterval() const { return m_writeInterval; }

    // A tab (or channel sub-tab) was shown: it becomes the current operation
    // and its parameters are read.
    void read(Micros now, Operation op, Origin origin = Origin::Tab);
    // A send button.
    void write(Micros now, Operation op);
    void received(Micros now, std::string_view bytes);
    void answer(Micros now, bool yes);
    // The progress window's "Fechar".
    void closeProgress();

    // Link events from the shell.
    void serialOpened();
    void serialOpenFailed();
    void serialClosed();
    void tcpConnecting(Micros now);
    void tcpConnected(std::string_view peer);
    void tcpFailed(Micros now);     // the socket's error event
    void tcpClosed(std::string_view address);
    bool connecting() const { return m_connectDeadline.has_value(); }

    std::optional<Micros> nextDeadline() const;
    void handleTimers(Micros now);

private:
    enum class Phase { Idle, Asking, Sending, AfterSend, Waiting, Interpreting, Formatting, Ticking };

    bool checkLink(Operation op, bool write, Origin origin);
    void start(Micros now, Operation op, bool write);
    void sendLine(const std::string &line);
    std::string lineFor(std::string_view body) const;
    void step(Micros now);
    // After the last request went out on TCP: the replies are waited for,
    // or interpreted at once when some have already come.
    void awaitTcpReplies(Micros now);
    void tcpStep(Micros now);
    void serialTick(Micros now);
    void takeSerialLines();
    void interpretSerial(const std::string &line);
    void finish(bool success, std::string text);
    void error(std::string text);
    void advance();
    void stop();
    void publish();

    ExchangeHost &m_host;
    Link m_link;
    Operation m_operation = Operation::Idle;
    Progress m_progress;
    vantaline::LineCodec m_codec;
    ReadBack m_readBack;
    std::optional<Micros> m_connectDeadline;

    // The running exchange.
    Phase m_phase = Phase::Idle;
    Operation m_running = Operation::Idle;
    bool m_write = false;
    std::string m_pc, m_collector;
    std::vector<int> m_list;
    std::vector<std::string> m_lines;   // TCP: every line of the send sequence
    std::size_t m_next = 0;             // TCP: next line; serial: the step
    std::vector<bool> m_answered;
    int m_count = 0;
    std::string m_lastCommand;
    std::optional<Micros> m_deadline;   // the next step or tick
    std::optional<Micros> m_silenceFrom;
    Micros m_interval = 0;              // serial: the running timer's interval
    Micros m_writeInterval = 1000 * kMs;
    int m_questionsLeft = 0;
};

} // namespace vantaconfig2
