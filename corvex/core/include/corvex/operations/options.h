// The module's options. The Vexa10 line keeps them behind dedicated command
// pairs (64 to 75: image, security level, latent, log, capture period); the
// Vexa01 line as numbered system options (76 sets, 77 reads, 78 saves, 79
// sets and saves the template mode, 80 restores the defaults). Reading runs
// as a chain, each reply asking for the next value; when the chain ends the
// values go to the dialog (`loaded()` counts the times). The template mode
// (system option 3) is also what enrolment and record files read first.
#pragma once

#include "corvex/context.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>

namespace corvex {

struct Vexa10Options {
    int gain = 0, brightness = 0, contrast = 0;
    int verification = 0, identification = 0;
    int latent = 0, log = 0, capturePeriod = 0;
    int dbInit = 0;   // read only, not shown
    bool operator==(const Vexa10Options &) const = default;
};

// One numbered option of the Vexa01 line and what the dialog accepts.
struct SystemOption {
    std::uint32_t number;
    int low, high;   // low > high: any number
};

class OptionsFamily final : public Family {
public:
    // The order of a Vexa01 read (option 3 last, from firmware 0x0130).
    static constexpr std::uint32_t kReadOrder[] = {1,  2,  16, 17, 24, 25, 32, 33, 34, 40, 48,
                                                   49, 50, 51, 56, 64, 72, 73, 23, 80, 3};
    static std::span<const SystemOption> systemOptions();
    static std::optional<SystemOption> systemOption(std::uint32_t number);
    // The defaults "SET DEFAULT OPTION" loads on a Vexa10-line model.
    static Vexa10Options vexa10Defaults(const Model &model);
    // Speed list index (0 "115200" ... 5 "9600") and the speed code of
    // options 72 and 73: 4 and 5 change places.
    static std::uint32_t speedCodeOfIndex(int index);
    static int indexOfSpeedCode(std::uint32_t code);

    bool serves(std::uint32_t command) const override;
    void reply(Context &ctx, const Packet &packet) override;
    void linkClosed(Context &ctx) override;

    // "GET SYSTEM INFORMATION" / "GET SYSINFO", and on opening the dialog.
    void read(Context &ctx);

    // Vexa10 line: each SET button. False (with the dialog's range text as
    // a warning) when a value is out of range; nothing is sent then.
    bool setImageOption(Context &ctx, int gain, int brightness, int contrast);
    bool setSecurityLevel(Context &ctx, int verification, int identification);
    bool setLatentOption(Context &ctx, int value);
    bool setLogOption(Context &ctx, int value);
    bool setCapturePeriod(Context &ctx, int period);
    // "SET DEFAULT OPTION": the Vexa10 line loads the model's defaults and
    // sends them one by one; the Vexa01 line asks the module (command 80).
    void setDefaults(Context &ctx);

    // Vexa01 line: a field's "SET", "SET && SAVE" and "SAVE SYSINFO" (after
    // the user agreed to "Save current sys info?").
    bool setSystemOption(Context &ctx, std::uint32_t number, int value);
    bool setTemplateMode(Context &ctx, int mode);
    void save(Context &ctx);

    // Reads option 3 and hands the template mode on (2 without asking on
    // the Vexa10 line and below firmware 0x0130).
    void readTemplateMode(Context &ctx, std::function<void(Context &, int)> then);

    const Vexa10Options &vexa10() const { return m_vexa10; }
    const std::map<std::uint32_t, std::uint32_t> &systemValues() const { return m_values; }
    int templateMode() const { return m_templateMode; }
    int loaded() const { return m_loaded; }
    bool busy() const { return m_chain != Chain::None; }
    // A serial speed option was set: reading and saving wait for the
    // dialog to be opened again.
    bool serialChanged() const { return m_serialChanged; }
    void dialogOpened() { m_serialChanged = false; }

private:
    enum class Chain { None, Read, Defaults, TemplateMode };

    bool inRange(Context &ctx, int value, int low, int high);
    void vexa10Reply(Context &ctx, const Packet &p);
    void vexa01Reply(Context &ctx, const Packet &p);
    void readOption(Context &ctx, std::uint32_t number);
    void optionRead(Context &ctx, const Packet &p);
    void finishRead(Context &ctx);

    Chain m_chain = Chain::None;
    bool m_defaultsAfterRead = false;   // "To set default option succeeded." when the read ends
    bool m_serialChanged = false;
    int m_loaded = 0;
    int m_templateMode = 2;
    Vexa10Options m_vexa10;
    Vexa10Options m_pendingDefaults;
    std::map<std::uint32_t, std::uint32_t> m_values;
    std::function<void(Context &, int)> m_templateThen;
};

} // namespace corvex
