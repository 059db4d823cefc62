#include "corvex/operations/options.h"

#include "corvex/results.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace corvex {

namespace {

constexpr int kAny = 0x7FFFFFFF;

constexpr SystemOption kSystemOptions[] = {
    {1, 0, 1},    {2, 0, 1},    {3, 2, 4},    {16, 0, 2},   {17, 0, kAny}, {23, 10, 255}, {24, 0, 100},
    {25, 0, kAny}, {32, 0, 100}, {33, 1, 8},  {34, 0, 100}, {40, 0, 1},   {48, 1, 9},    {49, 1, 9},
    {50, 30, 100}, {51, 10, 100}, {56, 0, 1}, {64, 0, 1},   {72, 0, 5},   {73, 0, 5},    {80, 0, kAny},
};

std::uint32_t be32(const std::string &data, std::size_t at)
{
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v = v << 8 | static_cast<unsigned char>(data[at + i]);
    return v;
}

} // namespace

std::span<const SystemOption> OptionsFamily::systemOptions() { return kSystemOptions; }

std::optional<SystemOption> OptionsFamily::systemOption(std::uint32_t number)
{
    for (const SystemOption &o : kSystemOptions)
        if (o.number == number)
            return o;
    return std::nullopt;
}

Vexa10Options OptionsFamily::vexa10Defaults(const Model &model)
{
    Vexa10Options d;
    d.gain = 2;
    d.brightness = 40;
    d.contrast = 20;
    d.verification = 5;
    d.identification = 8;
    d.latent = 1;
    d.log = 0;
    d.capturePeriod = 5;
    if (std::strcmp(model.name, "Vexa10-LV") == 0) {
        d.gain = 20;
        d.identification = 7;
    } else if (std::strcmp(model.name, "Vexa3030") == 0 || std::strcmp(model.name, "Vexa3040") == 0) {
        d.brightness = 45;
    }
    return d;
}

std::uint32_t OptionsFamily::speedCodeOfIndex(int index)
{
    if (index == 4)
        return 5;
    if (index == 5)
        return 4;
    return index < 0 || index > 5 ? 4 : static_cast<std::uint32_t>(index);
}

int OptionsFamily::indexOfSpeedCode(std::uint32_t code)
{
    if (code == 4)
        return 5;
    if (code == 5)
        return 4;
    return code > 5 ? 5 : static_cast<int>(code);
}

bool OptionsFamily::serves(std::uint32_t command) const
{
    return command >= cmd::SetImageOption && command <= cmd::SetDefaultOptions;
}

void OptionsFamily::linkClosed(Context &)
{
    m_chain = Chain::None;
    m_defaultsAfterRead = false;
    m_templateThen = nullptr;
}

bool OptionsFamily::inRange(Context &ctx, int value, int low, int high)
{
    if (value >= low && value <= high)
        return true;
    char text[80];
    std::snprintf(text, sizeof text, "Please enter an integer between %d and %d.", low, high);
    ctx.message(MessageKind::Warning, text);
    return false;
}

// ---- reading ------------------------------------------------------------

void OptionsFamily::read(Context &ctx)
{
    const Model *m = ctx.model();
    if (!m)
        return;
    m_chain = Chain::Read;
    if (m->vexa01())
        readOption(ctx, kReadOrder[0]);
    else
        ctx.send(build::getImageOption());
}

void OptionsFamily::readOption(Context &ctx, std::uint32_t number) { ctx.send(build::getSystemOption(number)); }

void OptionsFamily::readTemplateMode(Context &ctx, std::function<void(Context &, int)> then)
{
    const Model *m = ctx.model();
    if (!m || !m->vexa01() || ctx.firmwareVersion() < 0x0130) {
        m_templateMode = 2;
        then(ctx, 2);
        return;
    }
    m_chain = Chain::TemplateMode;
    m_templateThen = std::move(then);
    readOption(ctx, 3);
}

void OptionsFamily::finishRead(Context &ctx)
{
    m_chain = Chain::None;
    ++m_loaded;
    if (m_defaultsAfterRead) {
        m_defaultsAfterRead = false;
        ctx.message(MessageKind::Success, "To set default option succeeded.");
    }
}

// ---- Vexa10 line --------------------------------------------------------

bool OptionsFamily::setImageOption(Context &ctx, int gain, int brightness, int contrast)
{
    if (!inRange(ctx, gain, 1, 63) || !inRange(ctx, brightness, 0, 100) || !inRange(ctx, contrast, 0, 100))
        return false;
    ctx.send(build::setImageOption(gain, brightness, contrast));
    return true;
}

bool OptionsFamily::setSecurityLevel(Context &ctx, int verification, int identification)
{
    if (!inRange(ctx, verification, 1, 9) || !inRange(ctx, identification, 1, 9))
        return false;
    ctx.send(build::setSecurityLevel(verification, identification));
    return true;
}

bool OptionsFamily::setLatentOption(Context &ctx, int value)
{
    if (!inRange(ctx, value, 0, 1))
        return false;
    ctx.send(build::setLatentOption(value != 0));
    return true;
}

bool OptionsFamily::setLogOption(Context &ctx, int value)
{
    if (!inRange(ctx, value, 0, 1))
        return false;
    ctx.send(build::setLogOption(value != 0));
    return true;
}

bool OptionsFamily::setCapturePeriod(Context &ctx, int period)
{
    if (!inRange(ctx, period, 1, 255))
        return false;
    ctx.send(build::setCapturePeriod(period));
    return true;
}

void OptionsFamily::setDefaults(Context &ctx)
{
    const Model *m = ctx.model();
    if (!m)
        return;
    if (m->vexa01()) {
        ctx.send(build::setDefaultOptions());
        return;
    }
    m_pendingDefaults = vexa10Defaults(*m);
    m_pendingDefaults.dbInit = m_vexa10.dbInit;
    m_vexa10 = m_pendingDefaults;
    ++m_loaded;   // the dialog shows the defaults at once
    m_chain = Chain::Defaults;
    ctx.send(build::setImageOption(m_vexa10.gain, m_vexa10.brightness, m_vexa10.contrast));
}

void OptionsFamily::vexa10Reply(Context &ctx, const Packet &p)
{
    const bool ok = p.result() == result::Success;
    const bool reading = m_chain == Chain::Read;
    const bool defaults = m_chain == Chain::Defaults;
    auto fail = [&](const char *text) {
        m_chain = Chain::None;
        m_defaultsAfterRead = false;
        ctx.message(MessageKind::Failure, text ? text : resultText(p.result()));
    };
    // A set reply: the next default, or the success text.
    auto setDone = [&](const char *text, auto next) {
        if (!ok)
            return fail(nullptr);
        if (defaults)
            next();
        else
            ctx.message(MessageKind::Success, text);
    };
    const Vexa10Options &d = m_pendingDefaults;
    switch (p.command) {
    case cmd::GetImageOption:
        if (!ok)
            return fail("To get OPP option failed.");
        m_vexa10.gain = static_cast<int>(p.param2 >> 16 & 0xFF);
        m_vexa10.brightness = static_cast<int>(p.param2 >> 8 & 0xFF);
        m_vexa10.contrast = static_cast<int>(p.param2 & 0xFF);
        if (reading)
            ctx.send(build::getSecurityLevel());
        return;
    case cmd::GetSecurityLevel:
        if (!ok)
            return fail("To get security level failed.");
        m_vexa10.verification = static_cast<int>(p.param2 >> 16 & 0xFF);
        m_vexa10.identification = static_cast<int>(p.param2 & 0xFFFF);
        if (reading)
            ctx.send(build::getLatentOption());
        return;
    case cmd::GetLatentOption:
        if (!ok)
            return fail("To get latent option failed.");
        m_vexa10.latent = static_cast<int>(p.param2);
        if (reading)
            ctx.send(build::getLogOption());
        return;
    case cmd::GetLogOption:
        if (!ok)
            return fail("To get log option failed.");
        m_vexa10.log = static_cast<int>(p.param2);
        if (reading)
            ctx.send(build::getCapturePeriod());
        return;
    case cmd::GetCapturePeriod:
        if (!ok)
            return fail("To get capture period failed.");
        m_vexa10.capturePeriod = static_cast<int>(p.param2 & 0xFFFF);
        if (reading)
            finishRead(ctx);
        return;
    case cmd::SetImageOption:
        return setDone("To set OPP option succeeded.",
                       [&] { ctx.send(build::setSecurityLevel(d.verification, d.identification)); });
    case cmd::SetSecurityLevel:
        return setDone("To set security level succeeded.", [&] { ctx.send(build::setLatentOption(d.latent != 0)); });
    case cmd::SetLatentOption:
        return setDone("To set latent option succeeded.", [&] { ctx.send(build::setLogOption(d.log != 0)); });
    case cmd::SetLogOption:
        return setDone("To set log option succeeded.", [&] { ctx.send(build::setCapturePeriod(d.capturePeriod)); });
    case cmd::SetCapturePeriod:
        return setDone("To set capture period succeeded.", [&] {
            m_defaultsAfterRead = true;
            m_chain = Chain::Read;
            ctx.send(build::getImageOption());
        });
    case cmd::SetDbInitOptionReply:
        if (ok)
            ctx.message(MessageKind::Success, "To set DB init option succeeded.");
        else if (p.result() == result::NotMaster)
            ctx.message(MessageKind::Failure, "To set DB init option failed. (Not master mode)");
        else
            ctx.message(MessageKind::Failure, resultText(p.result()));
        return;
    case cmd::GetDbInitOptionReply:
        if (ok)
            m_vexa10.dbInit = static_cast<int>(p.param2);
        else if (p.result() == result::NotMaster)
            ctx.message(MessageKind::Failure, "To get DB init option failed. (Not master mode)");
        else
            ctx.message(MessageKind::Failure, resultText(p.result()));
        return;
    case cmd::SetDefaultOptions:
        if (!ok)
            return fail("To set default option failed.");
        ctx.message(MessageKind::Success, "To set default option succeeded.");
        m_chain = Chain::Read;
        ctx.send(build::getImageOption());
        return;
    default: return;
    }
}

// ---- Vexa01 line --------------------------------------------------------

bool OptionsFamily::setSystemOption(Context &ctx, std::uint32_t number, int value)
{
    const auto o = systemOption(number);
    // The template mode has a command of its own; the capacity is read only.
    if (!o || number == 3 || number == 80)
        return false;
    if (!inRange(ctx, value, o->low, o->high))
        return false;
    if (number == 72 || number == 73)
        m_serialChanged = true;
    ctx.send(build::setSystemOption(number, static_cast<std::uint32_t>(value)));
    return true;
}

bool OptionsFamily::setTemplateMode(Context &ctx, int mode)
{
    if (mode != 2 && mode != 4) {
        ctx.message(MessageKind::Warning, "Please enter 2 or 4.");
        return false;
    }
    ctx.send(build::setTemplateMode(static_cast<std::uint32_t>(mode)));
    return true;
}

void OptionsFamily::save(Context &ctx) { ctx.send(build::saveSystemOptions()); }

void OptionsFamily::optionRead(Context &ctx, const Packet &p)
{
    if (p.result() != result::Success || p.data.size() < 8) {
        m_chain = Chain::None;
        m_defaultsAfterRead = false;
        m_templateThen = nullptr;
        ctx.message(MessageKind::Failure, p.result() == result::Success ? resultText(result::InvalidDataSize)
                                                                        : resultText(p.result()));
        return;
    }
    const std::uint32_t number = be32(p.data, 0);
    const std::uint32_t value = be32(p.data, 4);
    m_values[number] = value;
    if (number == 3)
        m_templateMode = static_cast<int>(value);
    if (m_chain == Chain::TemplateMode) {
        if (number != 3)
            return;
        m_chain = Chain::None;
        auto then = std::move(m_templateThen);
        m_templateThen = nullptr;
        if (then)
            then(ctx, m_templateMode);
        return;
    }
    if (m_chain != Chain::Read)
        return;
    if (number == 0) {
        readOption(ctx, kReadOrder[0]);
        return;
    }
    const auto *end = std::end(kReadOrder);
    const auto *at = std::find(std::begin(kReadOrder), end, number);
    if (at == end || at + 1 == end) {
        finishRead(ctx);
        return;
    }
    const std::uint32_t next = at[1];
    if (next == 3 && ctx.firmwareVersion() < 0x0130) {
        m_templateMode = 2;
        finishRead(ctx);
        return;
    }
    readOption(ctx, next);
}

void OptionsFamily::vexa01Reply(Context &ctx, const Packet &p)
{
    const bool ok = p.result() == result::Success;
    switch (p.command) {
    case cmd::GetSystemOption: optionRead(ctx, p); return;
    case cmd::SetSystemOption: {
        if (!ok) {
            ctx.message(MessageKind::Failure, resultText(p.result()));
            return;
        }
        const std::uint32_t number = p.data.size() >= 4 ? be32(p.data, 0) : 0xFFFFFFFFu;
        if (number == 72) {
            ctx.message(MessageKind::Success, "Success... If you used this channel0, you should change baudrate of "
                                              "Corvex, too.");
        } else if (number == 73) {
            ctx.message(MessageKind::Success, "Success... If you used this channel1, you should change baudrate of "
                                              "Corvex, too.");
        } else if (systemOption(number) && number != 3 && number != 80) {
            ctx.message(MessageKind::Success, "To set option succeeded.");
        } else {
            ctx.message(MessageKind::Information, "Succeeded. But, parameter is wrong!");
            ctx.status("Succeeded. But, unknown parameter!!!");
        }
        return;
    }
    case cmd::SaveSystemOptions:
        ctx.message(ok ? MessageKind::Success : MessageKind::Failure,
                    ok ? "To save Sys-option succeeded." : "To save Sys-option failed.");
        return;
    case cmd::SetTemplateMode:
        if (!ok) {
            ctx.message(MessageKind::Failure, "To set & save template mode failed.");
            return;
        }
        ctx.message(MessageKind::Success, "To set & save template mode succeeded.");
        // The capacity follows the mode; the read goes on to the mode itself.
        m_chain = Chain::Read;
        readOption(ctx, 80);
        return;
    case cmd::SetDefaultOptions:
        if (!ok) {
            ctx.message(MessageKind::Failure, "To set default option failed.");
            return;
        }
        ctx.message(MessageKind::Success, "To set default option succeeded.");
        read(ctx);
        return;
    default: return;
    }
}

void OptionsFamily::reply(Context &ctx, const Packet &p)
{
    const Model *m = ctx.model();
    if (!m)
        return;
    if (m->vexa01())
        vexa01Reply(ctx, p);
    else
        vexa10Reply(ctx, p);
}

} // namespace corvex
