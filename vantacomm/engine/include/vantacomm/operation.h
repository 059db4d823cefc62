// What one collector operation sees of the run (OperationContext) and what
// the run asks of it (Operation). Each operation lives in its own file.
#pragma once

#include "suite/files.h"
#include "vantacomm/commandline.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantacomm {

using Micros = std::int64_t;
constexpr Micros kMillisecond = 1000;

enum class TimerId { Start, Connect, TimedOut, Increment, Close, EnvioVQ, RecebeVQ, Line };
constexpr int kTimerCount = 8;

struct CivilTime {
    int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// The window's state (texts in UTF-8).
struct View {
    enum class Icon { None, Error, Info, Success };
    Icon icon = Icon::None;
    std::string message;                                         // lblMessage
    std::string information = "Em progresso, por favor aguarde...";  // lblInformation
    std::string elapsed;                                         // lblElapsetime
    int progress = 0;                                            // ProgressBar1
    int progressMax = 25;
    bool closeEnabled = false;                                   // btbtnFechar
    bool closeVisible = true;
};

struct TransportSpec {
    bool tcp = false;
    std::string address;   // normalised IPv4 address (TCP)
    int tcpPort = 0;
    long comNumber = 0;    // serial
    int baud = 115200;
};

struct Question {
    int id = 0;
    std::string caption;   // "Vanta-Q Command"
    std::string text;
    bool warning = false;  // warning icon instead of the information icon
};

// What the shell does for the engine.
class SessionHost {
public:
    virtual ~SessionHost() = default;
    virtual void openTransport(const TransportSpec &spec) = 0;
    virtual bool transportIsOpen() const = 0;
    virtual void send(std::string_view bytes) = 0;     // already masked
    virtual void monitor(std::string_view line) = 0;   // unmasked, Windows-1252
    virtual void viewChanged(const View &view) = 0;
    virtual void beep(bool error) = 0;
    virtual void ask(const Question &question) = 0;    // answered through Session::answer
    virtual void endRun() = 0;                          // close the window, end the process
    virtual CivilTime localTime() const = 0;
};

class OperationContext {
public:
    virtual ~OperationContext() = default;
    virtual const CommandLine &commandLine() const = 0;
    // Argument 7 or 8 as a file: a bare name is taken from the program's folder.
    virtual std::string filePath(int position) const = 0;
    // A file of the program's folder.
    virtual std::string programFile(const std::string &name) const = 0;
    virtual suite::Files &files() = 0;
    // The addresses as they go on the line (Windows-1252).
    virtual std::string pcNumber() const = 0;
    virtual std::string collectorNumber() const = 0;

    // body: the request after the two addresses, with its ';' terminators.
    virtual void sendRequest(std::string_view body, Micros timeout = 10000 * kMillisecond) = 0;
    // A request that awaits no reply (the paced parameter transfer).
    virtual void sendLine(std::string_view body) = 0;
    virtual void sendClosing() = 0;

    virtual void showInfo(const std::string &text) = 0;
    virtual void showSuccess(const std::string &text) = 0;
    virtual void showError(const std::string &text) = 0;
    // An error that ends the run: the bar to its end, the error, and in the
    // automatic modes the end of the run 2000 ms later.
    virtual void failRun(const std::string &text) = 0;
    // A reply whose fields do not convert: error text and closing request.
    virtual void badReply(std::string_view rest) = 0;
    virtual void setInformation(const std::string &text) = 0;
    virtual void addProgressMax(int n) = 0;
    virtual void advanceProgress() = 0;
    virtual void setProgress(int position, int maximum) = 0;
    virtual std::vector<std::string> &workingList() = 0;   // Memo1
    // The working list written whole to the file of argument 7; on failure
    // the error is shown ("ERRO") and false returned.
    virtual bool saveWorkingList() = 0;
    // The file a collection wrote and how many records went into it, for the
    // outcome the caller reads.
    virtual void reportFile(const std::string &path, int records) = 0;

    virtual void startTimer(TimerId id, Micros interval) = 0;
    virtual void stopTimer(TimerId id) = 0;
    virtual void ask(const Question &question) = 0;
    virtual void endRunAfter(Micros delay) = 0;
    virtual bool transportOpen() const = 0;
    virtual CivilTime localTime() const = 0;
    virtual RunMode mode() const = 0;
    virtual Micros now() const = 0;
};

class Operation {
public:
    virtual ~Operation() = default;
    // Before the attention request: an error text when the run cannot go on.
    virtual std::optional<std::string> prepare(OperationContext &) { return std::nullopt; }
    virtual void attentionReply(OperationContext &ctx) = 0;
    // Whether a reply with this command number belongs to the operation;
    // other replies are ignored like foreign lines.
    virtual bool serves(long command) const = 0;
    virtual void reply(OperationContext &ctx, long command, std::string_view rest) = 0;
    // Whether replies with this command number still count after the closing
    // request (until the run ends).
    virtual bool servesAfterClosing(long /*command*/) const { return false; }
    virtual void timer(OperationContext &, TimerId) {}
    virtual void answer(OperationContext &, int /*question*/, bool /*yes*/) {}
    // The run stops before the operation finished (no reply, a lost link, the
    // window closed): whatever must not be lost is saved now. Returns a
    // sentence for the error text ("" when there is nothing to say).
    virtual std::string abandoned(OperationContext &) { return {}; }
};

// The operation behind a switch's code, or nullptr for raw codes.
std::unique_ptr<Operation> makeOperation(const OperationInfo &info);

} // namespace vantacomm
