// A collector as seen from its line: it answers the PC's requests from a
// data model. No I/O: bytes in, timed byte emissions out.
#pragma once

#include "vantaline/codec.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace collectorsim {

using Micros = std::int64_t;

// What the collector holds.
struct CollectorData {
    std::string collectorNumber = "1";
    std::string pcNumber = "1";
    std::string firmware = "Vanta Q II 3.07";
    std::string clock = "12/12/26 10:30:00";
    std::string manufacturing = "Vanta Q II - S/N 000123 - 15/03/2024";
    int formatRecords = 8;            // records reported by a format
    Micros formatStep = 20000;        // time between format progress replies
};

// How it misbehaves, when asked to.
struct Behaviour {
    bool silent = false;              // never answers
    bool foreign = false;             // answers with another collector's number
    bool garble = false;              // answers with a command field that is not a number
    bool split = false;               // sends each reply in three pieces
    Micros splitGap = 15000;
    std::optional<std::uint8_t> key;  // masks every byte both ways
};

struct Emission {
    Micros delay = 0;                 // after the bytes that caused it
    std::string bytes;                // as they go on the wire (masked)
};

class Collector {
public:
    Collector(CollectorData data, Behaviour behaviour);

    // Bytes from the PC; the replies they cause, in order.
    std::vector<Emission> receive(std::string_view bytes);
    // A new connection starts with an empty line buffer.
    void resetLine() { m_codec.clear(); }

    const CollectorData &data() const { return m_data; }
    CollectorData &data() { return m_data; }
    // Every line taken from the PC (unmasked, without CR), raw codes included.
    const std::vector<std::string> &requests() const { return m_requests; }

private:
    void handle(const std::string &line, std::vector<Emission> &out);
    void reply(std::vector<Emission> &out, std::string_view body, Micros delay = 0);

    CollectorData m_data;
    Behaviour m_behaviour;
    vantaline::LineCodec m_codec;
    std::vector<std::string> m_requests;
    int m_escapes = 0;
};

} // namespace collectorsim
