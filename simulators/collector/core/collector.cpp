#include "collector.h"

#include "suite/text.h"

namespace collectorsim {

Collector::Collector(CollectorData data, Behaviour behaviour)
    : m_data(std::move(data))
    , m_behaviour(behaviour)
{
    m_codec.setKey(behaviour.key);
}

std::vector<Emission> Collector::receive(std::string_view bytes)
{
    std::vector<Emission> out;
    m_codec.feed(bytes);
    while (auto line = m_codec.takeLine()) {
        // Leaving the maintenance state is fifty ESC characters without a CR;
        // any ESC run before a line belongs to no request.
        std::size_t esc = line->find_first_not_of('\x1B');
        if (esc != 0) {
            m_requests.push_back(std::string(esc == std::string::npos ? line->size() : esc, '\x1B'));
            line->erase(0, esc == std::string::npos ? line->size() : esc);
            if (line->empty())
                continue;
        }
        m_requests.push_back(*line);
        handle(*line, out);
    }
    return out;
}

void Collector::reply(std::vector<Emission> &out, std::string_view body, Micros delay)
{
    if (m_behaviour.silent)
        return;
    std::string collector = m_behaviour.foreign ? m_data.collectorNumber + "0" : m_data.collectorNumber;
    std::string text = collector + ";" + m_data.pcNumber + ";";
    if (m_behaviour.garble) {
        std::string b(body);
        auto semi = b.find(';');
        text += "x" + (semi == std::string::npos ? b : b.substr(semi));
    } else {
        text += body;
    }
    text.push_back(vantaline::kCR);
    vantaline::LineCodec masker;
    masker.setKey(m_behaviour.key);
    std::string wire = masker.mask(text);
    if (!m_behaviour.split || wire.size() < 3) {
        out.push_back({delay, wire});
        return;
    }
    std::size_t a = wire.size() / 3, b = 2 * wire.size() / 3;
    out.push_back({delay, wire.substr(0, a)});
    out.push_back({m_behaviour.splitGap, wire.substr(a, b - a)});
    out.push_back({m_behaviour.splitGap, wire.substr(b)});
}

void Collector::handle(const std::string &line, std::vector<Emission> &out)
{
    std::string_view rest = line;
    std::string first = suite::takeField(rest);
    if (rest.empty()) {
        // Raw maintenance codes ("1000;" and friends) carry no addresses.
        return;
    }
    std::string collector = suite::takeField(rest);
    if (collector != m_data.collectorNumber)
        return;  // another collector on the line
    auto command = suite::parseInt(suite::takeField(rest));
    if (!command)
        return;
    switch (*command) {
    case 1:
        reply(out, "1;");
        break;
    case 2:
        reply(out, "2;" + m_data.firmware + ";");
        break;
    case 15:
        reply(out, "15;" + m_data.clock + ";");
        break;
    case 16:
        reply(out, "16;" + m_data.manufacturing + ";");
        break;
    case 14:
        m_data.clock = suite::takeField(rest);
        reply(out, "14;");
        break;
    case 5: {
        std::string sub = suite::takeField(rest);
        std::string value = suite::takeField(rest);
        if (sub == "48" && m_data.clock.size() >= 9)
            m_data.clock = m_data.clock.substr(0, 9) + value;
        else if (sub == "49" && m_data.clock.size() >= 8)
            m_data.clock = value + m_data.clock.substr(8);
        reply(out, "5;" + sub + ";");
        break;
    }
    case 49:
    case 60:
    case 61:
    case 62:
    case 63:
    case 64: {
        std::string cmd = std::to_string(*command);
        reply(out, cmd + ";1;" + std::to_string(m_data.formatRecords) + ";");
        for (int k = 1; k <= m_data.formatRecords; ++k)
            reply(out, cmd + ";2;" + std::to_string(k) + ";", m_data.formatStep);
        reply(out, cmd + ";3;", m_data.formatStep);
        break;
    }
    case 50:
    default:
        break;
    }
}

} // namespace collectorsim
