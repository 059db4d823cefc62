#include "vantaline/codec.h"

#include "suite/text.h"

namespace vantaline {

std::uint8_t keyByte(std::string_view key)
{
    std::uint8_t k = 0;
    for (std::size_t i = 0; i < key.size() && i < 4; ++i)
        k ^= static_cast<std::uint8_t>(key[i]);
    return k;
}

std::string request(std::string_view pc, std::string_view collector, std::string_view body)
{
    std::string line;
    line.reserve(pc.size() + collector.size() + body.size() + 3);
    line.append(pc).append(";").append(collector).append(";").append(body);
    line.push_back(kCR);
    return line;
}

std::string LineCodec::mask(std::string_view line) const
{
    std::string out(line);
    if (m_key)
        for (char &c : out)
            c = static_cast<char>(static_cast<std::uint8_t>(c) ^ *m_key);
    return out;
}

void LineCodec::feed(std::string_view bytes)
{
    std::size_t start = m_buffer.size();
    m_buffer.append(bytes);
    if (m_key)
        for (std::size_t i = start; i < m_buffer.size(); ++i)
            m_buffer[i] = static_cast<char>(static_cast<std::uint8_t>(m_buffer[i]) ^ *m_key);
}

std::optional<std::string> LineCodec::takeLine()
{
    auto cr = m_buffer.find(kCR);
    if (cr == std::string::npos)
        return std::nullopt;
    std::string line = m_buffer.substr(0, cr);
    m_buffer.erase(0, cr + 1);
    return line;
}

Reply Reply::parse(std::string_view line)
{
    Reply r;
    r.collector = suite::takeField(line);
    r.pc = suite::takeField(line);
    std::string command = suite::takeField(line);
    // Only plain decimal digits name a command.
    if (!command.empty() && command.size() <= 9
        && command.find_first_not_of("0123456789") == std::string::npos)
        r.command = std::stol(command);
    r.rest = std::string(line);
    return r;
}

std::string monitorLine(int position, bool sent, std::string_view text)
{
    std::string out = "[" + std::to_string(position) + "]";
    out.push_back(sent ? '>' : '<');
    out.append(text);
    return out;
}

} // namespace vantaline
