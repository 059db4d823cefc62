// The program's behaviour behind its window: the target chosen in the menu,
// the ID field, the status bar, and the capture sequences. The window shows
// what the session holds and forwards clicks and typing; boxes, the file
// write and the clock go out through the interfaces below.
#pragma once

#include "vantabiocapture/arguments.h"
#include "vantabiocapture/readers.h"
#include "vantabiocapture/registration.h"

#include "suite/files.h"

#include <array>
#include <string>

namespace vbc {

enum class Box {
    Error,        // error icon, caption "Vantabiocapture"
    Information,  // information icon, caption "Vantabiocapture"
    Plain,        // no icon, caption "VantaBioCapture" (the Suprema messages)
};

class Host {
public:
    virtual ~Host() = default;
    // Shown and answered before it returns. Texts are UTF-8; "\r" breaks lines.
    virtual void message(Box box, const std::string &text) = 0;
    virtual void focusId() = 0;
    // Target, ID field or status bar changed.
    virtual void changed() = 0;
};

class LocalClock {
public:
    virtual ~LocalClock() = default;
    virtual LocalTime now() = 0;
};

namespace text {
extern const char *const kInvalidId;
extern const char *const kMissingId;
extern const char *const kIdHint;
extern const char *const kCaptureHint;
extern const char *const kCaptureFailed;
extern const char *const kFirstCaptured;
extern const char *const kSecondCaptured;
extern const char *const kReaderInitFailed;
extern const char *const kLimitReached;
extern const char *const kSupremaCaptureFailed;
extern const char *const kSupremaEnrollFailed;
extern const char *const kWriteFailed;   // followed by the path and a full stop
std::string status(Target target);
std::string quality(int percent);
} // namespace text

class Session {
public:
    // Either reader may be null: it could not be loaded.
    Session(Arguments arguments, Host &host, suite::Files &files, LocalClock &clock, KelvaneReader *kelvane,
            SupremaReader *suprema);

    // The window is shown: the arguments are applied for the target checked at start.
    void start();
    void chooseTarget(Target target);
    void setIdText(std::string text) { m_idText = std::move(text); }
    void capture();

    Target target() const { return m_target; }
    const std::string &idText() const { return m_idText; }
    bool idEnabled() const { return m_idEnabled; }
    int idDigits() const { return vbc::idDigits(m_target); }
    const std::string &status() const { return m_status; }
    const Arguments &arguments() const { return m_arguments; }
    int supremaCount() const { return m_supremaCount; }
    const std::array<std::uint8_t, kSupremaTemplateSize> &supremaTemplate(int i) const { return m_suprema[i]; }
    // The file the last Kelvane capture wrote ("" when none).
    const std::string &lastFile() const { return m_lastFile; }

private:
    void applyArguments();
    std::optional<Bytes> kelvaneCapture(bool first);
    void captureKelvane(const std::string &id);
    void captureSuprema();

    Arguments m_arguments;
    Host &m_host;
    suite::Files &m_files;
    LocalClock &m_clock;
    KelvaneReader *m_kelvane;
    SupremaReader *m_supremaReader;

    Target m_target = Target::Vexa01;
    std::string m_idText;
    bool m_idEnabled = true;
    std::string m_status;
    std::string m_lastFile;
    int m_supremaCount = 0;
    std::array<std::array<std::uint8_t, kSupremaTemplateSize>, kSupremaTemplates> m_suprema{};
};

} // namespace vbc
