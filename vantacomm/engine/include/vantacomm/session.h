// The collector program's engine: one operation per run, driven by the
// shell with transport events, received bytes, timer ticks and the user's
// answers, all stamped with a monotonic time in microseconds. It does no
// I/O of its own: bytes, the window's state, questions and the end of the
// run go out through SessionHost, files through suite::Files.
#pragma once

#include "suite/files.h"
#include "vantacomm/commandline.h"
#include "vantacomm/operation.h"
#include "vantaline/codec.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantacomm {

// How the run ended, as its caller learns it.
enum class Result { None, Ok, Error };

class Session final : private OperationContext {
public:
    Session(CommandLine commandLine, std::string programFolder, SessionHost &host,
            suite::Files &files, Micros now);
    ~Session() override;

    // Shell events.
    void transportOpened(Micros now);
    void transportFailed(Micros now, const std::string &error);  // the serial port did not open
    void socketError(Micros now);
    void received(Micros now, std::string_view bytes);
    void answer(Micros now, int question, bool yes);
    void closeClicked(Micros now);   // "&Fechar"
    void windowClosed();

    // Timers: the shell arms one single-shot timer for nextDeadline() and
    // calls handleTimers() when it fires (and after every other event).
    std::optional<Micros> nextDeadline() const;
    void handleTimers(Micros now);

    const View &view() const { return m_view; }
    const CommandLine &commandLine() const override { return m_cmd; }
    const std::vector<std::string> &lines() const { return m_workingList; }
    bool ended() const { return m_ended; }
    bool timerEnabled(TimerId id) const { return m_timers[static_cast<int>(id)].enabled; }
    Micros timerInterval(TimerId id) const { return m_timers[static_cast<int>(id)].interval; }

    std::string resultFilePath() const;

    // The last outcome shown: its result word and text (UTF-8). A run that
    // ends before any outcome (the window closed, a question declined) has
    // none.
    Result result() const { return m_result; }
    const std::string &outcomeText() const { return m_outcomeText; }
    // 0 for "OK", 1 for "ERRO" or no outcome, 2 when the command line could
    // not be understood.
    int exitStatus() const;
    // The outcome as one line for the caller: "OK: " or "ERRO: " and the
    // text, its line breaks as blanks; a collection adds how many records
    // went into which file.
    std::string outcomeLine() const;

private:
    enum class Phase { Created, Opening, AwaitingAttention, Dialogue, Closing, Ended };

    struct Timer {
        bool enabled = false;
        Micros interval = 0;
        Micros due = 0;
    };

    // OperationContext
    std::string filePath(int position) const override;
    std::string programFile(const std::string &name) const override;
    suite::Files &files() override { return m_files; }
    std::string pcNumber() const override;
    std::string collectorNumber() const override;
    void sendRequest(std::string_view body, Micros timeout) override;
    void sendLine(std::string_view body) override;
    void sendClosing() override;
    void showInfo(const std::string &text) override;
    void showSuccess(const std::string &text) override;
    void showError(const std::string &text) override;
    void failRun(const std::string &text) override { fail(text); }
    void badReply(std::string_view rest) override;
    void setInformation(const std::string &text) override;
    void addProgressMax(int n) override;
    void advanceProgress() override;
    void setProgress(int position, int maximum) override;
    std::vector<std::string> &workingList() override { return m_workingList; }
    bool saveWorkingList() override;
    void reportFile(const std::string &path, int records) override;
    void startTimer(TimerId id, Micros interval) override;
    void stopTimer(TimerId id) override;
    void ask(const Question &question) override;
    void endRunAfter(Micros delay) override;
    bool transportOpen() const override;
    CivilTime localTime() const override { return m_host.localTime(); }
    RunMode mode() const override { return m_cmd.mode(); }
    Micros now() const override { return m_now; }

    void openTransport();
    void startDialogue();
    void connectDeadline();
    void replyTimedOut();
    void tick();
    void dispatch(const std::string &line);
    void lineTooLong();
    void log(std::string_view text, bool sent);
    void transmit(std::string_view line);
    void outcome(View::Icon icon, const std::string &text, bool error);
    void fail(const std::string &reason);
    std::string abandon();
    void publish();
    void endRun();

    CommandLine m_cmd;
    std::string m_folder;
    SessionHost &m_host;
    suite::Files &m_files;
    std::unique_ptr<Operation> m_operation;
    vantaline::LineCodec m_codec;
    std::array<Timer, kTimerCount> m_timers{};
    View m_view;
    std::vector<std::string> m_workingList;
    Phase m_phase = Phase::Created;
    Micros m_now = 0;
    Micros m_started = 0;
    bool m_connected = false;
    bool m_ended = false;
    bool m_outcomeShown = false;
    bool m_badCommandLine = false;
    Result m_result = Result::None;
    std::string m_outcomeText;
    std::string m_reportedFile;
    int m_reportedRecords = -1;
};

} // namespace vantacomm
