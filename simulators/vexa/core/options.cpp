#include "options.h"

#include "corvex/models.h"
#include "corvex/results.h"

namespace vexasim {

using namespace corvex;

namespace {

Packet answer(std::uint32_t command, std::uint32_t result, std::uint32_t param2 = 0, std::string data = {})
{
    Packet p;
    p.command = command;
    p.param1 = result;
    p.param2 = param2;
    p.data = std::move(data);
    return p;
}

void putBe32(std::string &s, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        s.push_back(static_cast<char>(v >> shift));
}

// Users the module holds in each template mode (two fingers take twice the room).
std::uint32_t capacity(std::uint32_t mode) { return mode == 2 ? 1000 : 500; }

} // namespace

Options::Options(std::uint32_t deviceType, int baud) : m_deviceType(deviceType), m_baud(baud)
{
    const Model *m = findModel(deviceType);
    m_line = m && m->vexa01() ? Line::Vexa01 : Line::Vexa10;
    if (m && !m->vexa01())
        m_vexa10 = OptionsFamily::vexa10Defaults(*m);
    m_values = defaults();
    m_saved = m_values;
}

std::map<std::uint32_t, std::uint32_t> Options::defaults() const
{
    return {
        {0, 0},   {1, 0},   {2, 1},   {3, 2},  {16, 0}, {17, 0},  {23, 100}, {24, 30},
        {25, 5},  {32, 50}, {33, 4},  {34, 50}, {40, 1}, {48, 5},  {49, 7},   {50, 60},
        {51, 40}, {56, 1},  {64, 0},  {72, speedCode(m_baud)},    {73, 4},   {80, capacity(2)},
    };
}

std::optional<std::uint32_t> Options::value(std::uint32_t number) const
{
    const auto it = m_values.find(number);
    if (it == m_values.end())
        return std::nullopt;
    return it->second;
}

std::optional<Packet> Options::handle(const Packet &c, int &templateMode)
{
    if (c.command < cmd::SetImageOption || c.command > cmd::SetDefaultOptions)
        return std::nullopt;
    const bool vexa01Command = c.command >= cmd::SetSystemOption;
    if (vexa01Command != (m_line == Line::Vexa01))
        return std::nullopt;   // the other line's command: not known here
    if (m_line == Line::Vexa10)
        return vexa10(c);
    const auto mode = static_cast<std::uint32_t>(templateMode);
    m_values[3] = m_saved[3] = mode;
    m_values[80] = m_saved[80] = capacity(mode);
    Packet r = vexa01(c);
    templateMode = static_cast<int>(m_values[3]);
    return r;
}

Packet Options::vexa10(const Packet &c)
{
    Vexa10Options &o = m_vexa10;
    const std::uint32_t v = c.param2;
    auto byte = [&](int shift) { return static_cast<int>(v >> shift & 0xFF); };
    auto bad = [&] { return answer(c.command, result::InvalidParameter); };
    switch (c.command) {
    case cmd::SetImageOption:
        if (byte(16) < 1 || byte(16) > 63 || byte(8) > 100 || byte(0) > 100)
            return bad();
        o.gain = byte(16), o.brightness = byte(8), o.contrast = byte(0);
        return answer(c.command, result::Success);
    case cmd::GetImageOption:
        return answer(c.command, result::Success,
                      static_cast<std::uint32_t>(o.gain << 16 | o.brightness << 8 | o.contrast));
    case cmd::SetSecurityLevel: {
        const int ver = static_cast<int>(v >> 16 & 0xFFFF), id = static_cast<int>(v & 0xFFFF);
        if (ver < 1 || ver > 9 || id < 1 || id > 9)
            return bad();
        o.verification = ver, o.identification = id;
        return answer(c.command, result::Success);
    }
    case cmd::GetSecurityLevel:
        return answer(c.command, result::Success, static_cast<std::uint32_t>(o.verification << 16 | o.identification));
    case cmd::SetLatentOption:
        if (v > 1)
            return bad();
        o.latent = static_cast<int>(v);
        return answer(c.command, result::Success);
    case cmd::GetLatentOption: return answer(c.command, result::Success, static_cast<std::uint32_t>(o.latent));
    case cmd::SetLogOption:
        if (v > 1)
            return bad();
        o.log = static_cast<int>(v);
        return answer(c.command, result::Success);
    case cmd::GetLogOption: return answer(c.command, result::Success, static_cast<std::uint32_t>(o.log));
    case cmd::SetCapturePeriod:
        if (v < 1 || v > 255)
            return bad();
        o.capturePeriod = static_cast<int>(v);
        return answer(c.command, result::Success);
    case cmd::GetCapturePeriod:
        return answer(c.command, result::Success, static_cast<std::uint32_t>(o.capturePeriod));
    default: {
        // 70 and 71 are the module's own notices, never commands.
        Packet p = answer(c.command, 0);
        p.errCode = kErrUnknownCommand;
        return p;
    }
    }
}

Packet Options::vexa01(const Packet &c)
{
    switch (c.command) {
    case cmd::SetSystemOption: {
        std::string echo;
        putBe32(echo, c.param1);
        const auto known = OptionsFamily::systemOption(c.param1);
        // The template mode has its own command and the capacity follows it.
        if (!known || c.param1 == 3 || c.param1 == 80 || static_cast<int>(c.param2) < known->low
            || static_cast<long long>(c.param2) > known->high)
            return answer(c.command, result::InvalidParameter, 0, echo);
        m_values[c.param1] = c.param2;
        return answer(c.command, result::Success, 0, echo);
    }
    case cmd::GetSystemOption: {
        const auto it = m_values.find(c.param1);
        if (it == m_values.end())
            return answer(c.command, result::InvalidParameter);
        std::string data;
        putBe32(data, it->first);
        putBe32(data, it->second);
        return answer(c.command, result::Success, 0, data);
    }
    case cmd::SaveSystemOptions:
        m_saved = m_values;
        return answer(c.command, result::Success);
    case cmd::SetTemplateMode:
        if (c.param1 != 2 && c.param1 != 4)
            return answer(c.command, result::InvalidParameter);
        m_values[3] = c.param1;
        m_values[80] = capacity(c.param1);
        m_saved[3] = m_values[3];
        m_saved[80] = m_values[80];
        return answer(c.command, result::Success);
    case cmd::SetDefaultOptions: {
        const std::uint32_t mode = m_values[3];
        m_values = defaults();
        // The template mode stays: the users enrolled depend on it.
        m_values[3] = mode;
        m_values[80] = capacity(mode);
        return answer(c.command, result::Success);
    }
    default: return answer(c.command, result::InvalidParameter);
    }
}

} // namespace vexasim
