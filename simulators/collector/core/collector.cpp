#include "collector.h"

#include "suite/text.h"

#include <cstdio>

namespace collectorsim {
namespace {

// Parameters a collector reads and writes, with plausible values.
const std::map<int, std::string> &defaultParameters()
{
    static const std::map<int, std::string> values = [] {
        std::map<int, std::string> v;
        for (int n : {86, 173, 36, 37, 38, 39, 40, 41, 42, 46, 47, 48, 49, 50, 51, 52, 56, 57, 63, 62, 61, 66, 67, 68,
                      78, 79, 172, 74, 75, 170, 76, 171, 81, 84, 85, 89, 90, 91, 92, 166, 167, 168, 169,
                      281, 282, 283, 284, 285, 286})
            v[n] = "0";
        for (int n = 118; n <= 165; ++n)
            v[n] = "0";
        for (int n = 98; n <= 117; ++n)
            v[n] = std::string(16, ' ');
        v[8] = "9600";
        v[16] = "1";
        v[17] = "192.168.0.10";
        v[18] = "2051";
        v[19] = "192.168.0.1";
        v[20] = "255.255.255.0";
        v[21] = "192.168.0.2";
        v[22] = "2052";
        v[6] = "262144";
        v[36] = "1";
        v[80] = "00";
        v[82] = "VANTA Q II      ";
        v[83] = "                ";
        v[87] = "472915";
        v[88] = "0000008051736294";
        v[96] = "2";
        v[169] = "1";
        return v;
    }();
    return values;
}

} // namespace

void CollectorData::setDefaults()
{
    parameters = defaultParameters();
    parameters[13] = collectorNumber;
    parameters[14] = pcNumber;
    parameters[6] = std::to_string(allocation[0]);
    parameters[23] = std::to_string(allocation[1]);
    parameters[24] = std::to_string(allocation[2]);
    parameters[25] = std::to_string(allocation[3]);
    parameters[26] = std::to_string(allocation[4]);
    std::string line;
    for (int f = 1; f <= 65; ++f) {
        std::string v = "0";
        switch (f) {
        case 1: v = collectorNumber; break;
        case 2: v = pcNumber; break;
        case 3: v = "20"; break;
        case 4: v = "1"; break;
        case 5: v = "9600"; break;
        case 38: case 39: case 45: v = "00:00"; break;
        case 41: case 42: v = "01/01"; break;
        case 44: v = "1"; break;
        case 54: case 55: case 56: case 57: case 58: v = std::to_string(allocation[static_cast<std::size_t>(f - 54)]); break;
        default: break;
        }
        line += v + ";";
    }
    parameterLine = line;
    functions = {std::string(5 * 33, ' '), std::string(5 * 33, ' ')};
    applyAllocation();
}

void CollectorData::applyAllocation()
{
    auto room = [](std::int64_t n) { return n < 0 ? std::size_t{0} : static_cast<std::size_t>(n); };
    cards.capacity = room(allocation[1]);
    schedules.capacity = room(allocation[2]) * 7;
    messages.capacity = room(allocation[3]);
    bells.capacity = room(allocation[4]);
}

void CollectorData::generatePunches(int count, unsigned seed)
{
    // A small deterministic generator: the same seed gives the same records.
    std::uint32_t state = seed * 2654435761u + 1;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    int day = 1, month = 3, minute = 7 * 60 + 30;
    std::size_t sequence = punches.size();
    punches.reserve(punches.size() + static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        minute += 1 + static_cast<int>(next() % 9);
        if (minute >= 19 * 60) {
            minute = 7 * 60 + static_cast<int>(next() % 30);
            if (++day > 28) {
                day = 1;
                month = month % 12 + 1;
            }
        }
        char buf[128];
        std::snprintf(buf, sizeof buf, "%u;%02d/%02d/26;%02d:%02d;%u;%s;%u;%02u;%zu;", 1000 + next() % 50, day, month,
                      minute / 60, minute % 60, 1 + next() % 3, next() % 2 ? "E" : "S", next() % 4, next() % 10,
                      ++sequence);
        punches.push_back({buf, false});
    }
}

void CollectorData::generateTables(int count)
{
    for (int i = 1; i <= count; ++i) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "%d;%016d;0;1;0;0;0;0;0;0;0;0;0;0;1/1/5;0;1/1/5;0;0;0;1/1;0;1/1;1;", i,
                      1000 + i);
        cards.records.push_back(buf);
        std::snprintf(buf, sizeof buf, "%d;%d;07:55;08:05;12:00;12:10;13:55;14:05;18:00;18:05;99:99;99:99;99:99;99:99;",
                      (i - 1) / 7 + 1, (i - 1) % 7 + 1);
        schedules.records.push_back(buf);
        std::snprintf(buf, sizeof buf, "%d;1%015d-2%015d;", i, i, i);
        messages.records.push_back(buf);
        std::snprintf(buf, sizeof buf, "%d;%d;%02d:00;5;15;2;", i, (i - 1) % 10 + 1, 7 + i % 12);
        bells.records.push_back(buf);
    }
}

Collector::Collector(CollectorData data, Behaviour behaviour)
    : m_data(std::move(data))
    , m_behaviour(behaviour)
{
    m_codec.setKey(behaviour.key);
}

std::vector<Emission> Collector::receive(std::string_view bytes)
{
    std::vector<Emission> out;
    if (m_dropped)
        return out;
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
        if (m_behaviour.dropAfter > 0 && ++m_lines > m_behaviour.dropAfter) {
            m_dropped = true;
            out.push_back({0, {}, true});
            return out;
        }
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
    case 0:
        parameter(rest, out);
        break;
    case 1:
        // A new dialogue: the next table sent replaces the one stored.
        m_replaceOnSend.fill(true);
        reply(out, "1;");
        break;
    case 2:
        reply(out, "2;" + m_data.firmware + ";");
        break;
    case 3: {
        std::string sub = suite::takeField(rest);
        if (sub == "1") {
            std::string body = "3;1;";
            for (auto v : m_data.allocation)
                body += std::to_string(v) + ";";
            reply(out, body);
        } else if (sub == "2") {
            m_data.parameterLine = std::string(rest);
            auto f = suite::splitFields(rest);
            std::array<std::int64_t, 5> allocation = m_data.allocation;
            for (std::size_t i = 0; i < 5 && 53 + i < f.size(); ++i)
                if (auto v = suite::parseInt(f[53 + i]))
                    allocation[i] = *v;
            if (allocation != m_data.allocation) {
                // A new allocation formats the tables.
                m_data.allocation = allocation;
                for (Table *t : {&m_data.cards, &m_data.schedules, &m_data.messages, &m_data.bells})
                    t->records.clear();
                m_data.applyAllocation();
            }
            reply(out, "3;2;");
        }
        break;
    }
    case 4:
        reply(out, "4;" + m_data.parameterLine);
        break;
    case 7:
    case 8:
    case 9:
    case 10:
        storeRecord(static_cast<int>(*command), rest, out);
        break;
    case 11:
        selectPunches(rest, out);
        break;
    case 12:
        nextPunch(rest, out);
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
    case 17: {
        std::string sub = suite::takeField(rest);
        if (sub == "1" || sub == "2") {
            m_data.functions[sub == "1" ? 0 : 1] = std::string(rest);
            reply(out, "17;" + sub + ";");
        }
        break;
    }
    case 25:
    case 26:
    case 27:
    case 28:
        readTable(static_cast<int>(*command), rest, out);
        break;
    case 49:
    case 60:
    case 61:
    case 62:
    case 63:
    case 64: {
        std::string cmd = std::to_string(*command);
        if (*command == 49 || *command == 64)
            m_data.punches.clear();
        else if (Table *t = table(static_cast<int>(*command) - 53))
            t->records.clear();
        reply(out, cmd + ";1;" + std::to_string(m_data.formatRecords) + ";");
        for (int k = 1; k <= m_data.formatRecords; ++k)
            reply(out, cmd + ";2;" + std::to_string(k) + ";", m_data.formatStep);
        reply(out, cmd + ";3;", m_data.formatStep);
        break;
    }
    case 50:
        // The answer kept back goes out before the dialogue ends.
        if (m_heldReply) {
            std::string held = *m_heldReply;
            m_heldReply.reset();
            reply(out, held);
        }
        break;
    default:
        break;
    }
}

void Collector::parameter(std::string_view rest, std::vector<Emission> &out)
{
    std::string sub = suite::takeField(rest);
    auto number = suite::parseInt(suite::takeField(rest));
    if (!number)
        return;
    std::string n = std::to_string(*number);
    if (sub == "7") {
        auto it = m_data.parameters.find(static_cast<int>(*number));
        parameterReply(out, "0;7;" + n + ";" + (it == m_data.parameters.end() ? std::string() : it->second) + ";");
    } else if (sub == "8") {
        int key = *number == 622 ? 23 : static_cast<int>(*number);
        std::string value = suite::takeField(rest);
        m_writes.emplace_back(static_cast<int>(*number), value);
        m_data.parameters[key] = value;
        parameterReply(out, "0;8;" + n + ";");
    }
}

void Collector::parameterReply(std::vector<Emission> &out, const std::string &body)
{
    std::vector<Emission> mine;
    if (m_behaviour.outOfOrder && !m_heldReply) {
        m_heldReply = body;
        return;
    }
    reply(mine, body);
    if (m_heldReply) {
        reply(mine, *m_heldReply);
        m_heldReply.reset();
    }
    if (m_behaviour.twice) {
        std::vector<Emission> again = mine;
        mine.insert(mine.end(), again.begin(), again.end());
    }
    if (!mine.empty() && !m_behaviour.split) {
        // One piece, as one read of the PC would take it.
        for (std::size_t i = 1; i < mine.size(); ++i)
            mine[0].bytes += mine[i].bytes;
        mine.resize(1);
    }
    out.insert(out.end(), mine.begin(), mine.end());
}

Table *Collector::table(int command)
{
    switch (command) {
    case 7: return &m_data.cards;
    case 8: return &m_data.schedules;
    case 9: return &m_data.messages;
    case 10: return &m_data.bells;
    default: return nullptr;
    }
}

void Collector::storeRecord(int command, std::string_view record, std::vector<Emission> &out)
{
    Table *t = table(command);
    std::string cmd = std::to_string(command);
    bool &replace = m_replaceOnSend[static_cast<std::size_t>(command - 7)];
    if (replace) {
        t->records.clear();
        replace = false;
    }
    if (t->records.size() >= t->capacity) {
        reply(out, cmd + ";2;");
        return;
    }
    t->records.emplace_back(record);
    reply(out, cmd + ";1;");
}

void Collector::readTable(int command, std::string_view rest, std::vector<Emission> &out)
{
    Table *t = table(command - 18);
    std::size_t &cursor = m_tableCursor[static_cast<std::size_t>(command - 25)];
    std::string cmd = std::to_string(command);
    std::string sub = suite::takeField(rest);
    if (sub == "1") {
        cursor = 0;
        reply(out, cmd + ";1;" + std::to_string(t->records.size()) + ";");
    } else if (sub == "2") {
        if (cursor < t->records.size())
            reply(out, cmd + ";2;" + t->records[cursor++]);
        else
            reply(out, cmd + ";3;");
    }
}

void Collector::selectPunches(std::string_view rest, std::vector<Emission> &out)
{
    std::string sub = suite::takeField(rest);
    std::string value = suite::takeField(rest);
    auto card = suite::parseInt(value);
    m_selection.clear();
    m_selected = 0;
    m_unconfirmed.reset();
    for (std::size_t i = 0; i < m_data.punches.size(); ++i) {
        const Punch &p = m_data.punches[i];
        std::string_view r = p.record;
        std::string_view f1 = r.substr(0, r.find(';'));
        std::string_view after = r.substr(std::min(r.size(), f1.size() + 1));
        std::string_view f2 = after.substr(0, after.find(';'));
        bool take = (sub == "1" && !p.collected) || (sub == "2" && f2 == value)
                    || (sub == "3" && card && suite::parseInt(f1) == card) || sub == "4";
        if (take)
            m_selection.push_back(i);
    }
    m_selectionSub = sub == "1" ? 1 : 0;
    reply(out, "11;" + sub + ";" + std::to_string(m_selection.size()) + ";");
}

void Collector::nextPunch(std::string_view rest, std::vector<Emission> &out)
{
    std::string sub = suite::takeField(rest);
    // Asking for the next record confirms the one before: only then is a new
    // record marked collected, so a link lost on the way loses nothing.
    if (m_unconfirmed) {
        m_data.punches[*m_unconfirmed].collected = true;
        m_unconfirmed.reset();
    }
    if (m_selected < m_selection.size()) {
        std::size_t i = m_selection[m_selected++];
        if (m_selectionSub == 1)
            m_unconfirmed = i;
        reply(out, "12;" + sub + ";1;" + m_data.punches[i].record);
    } else {
        reply(out, "12;" + sub + ";2;");
    }
}

} // namespace collectorsim
