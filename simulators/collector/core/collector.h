// A collector as seen from its line: it answers the PC's requests from a
// data model. No I/O: bytes in, timed byte emissions out.
#pragma once

#include "vantaline/codec.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace collectorsim {

using Micros = std::int64_t;

// One of the four tables, with its room.
struct Table {
    std::vector<std::string> records;
    std::size_t capacity = 10000;
};

// A punch record in the data memory and whether it was collected as new.
struct Punch {
    std::string record;
    bool collected = false;
};

// What the collector holds.
struct CollectorData {
    std::string collectorNumber = "1";
    std::string pcNumber = "1";
    std::string firmware = "Vanta Q II 3.07";
    std::string clock = "12/12/26 10:30:00";
    std::string manufacturing = "Vanta Q II - S/N 000123 - 15/03/2024";
    int formatRecords = 8;            // records reported by a format
    Micros formatStep = 20000;        // time between format progress replies

    // Numbered parameters (command 0) and the positional line (3 and 4).
    std::map<int, std::string> parameters;
    std::string parameterLine;
    // Memory size and the sizes of the card, schedule, message, bell tables.
    std::array<std::int64_t, 5> allocation{262144, 10000, 100, 100, 100};
    std::array<std::string, 2> functions;   // the two lines of command 17
    Table cards, schedules, messages, bells;
    std::vector<Punch> punches;

    // Defaults for every parameter and a positional line that agrees with
    // the allocation; table capacities from the allocation.
    void setDefaults();
    // Appends `count` generated punch records (all new).
    void generatePunches(int count, unsigned seed = 1);
    // Fills each table with `count` generated records.
    void generateTables(int count);
    // Table capacities from the allocation (schedules hold seven weekdays
    // per table).
    void applyAllocation();
};

// How it misbehaves, when asked to.
struct Behaviour {
    bool silent = false;              // never answers
    bool foreign = false;             // answers with another collector's number
    bool garble = false;              // answers with a command field that is not a number
    bool split = false;               // sends each reply in three pieces
    Micros splitGap = 15000;
    std::optional<std::uint8_t> key;  // masks every byte both ways
    int dropAfter = 0;                // drops the link after this many requests (0: never)
    bool outOfOrder = false;          // answers each parameter request after the next one
    bool twice = false;               // answers each parameter request twice, in one piece
};

struct Emission {
    Micros delay = 0;                 // after the bytes that caused it
    std::string bytes;                // as they go on the wire (masked)
    bool drop = false;                // the link goes down here instead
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
    bool dropped() const { return m_dropped; }
    // Every parameter write taken, in order: number as sent (622 included)
    // and value.
    const std::vector<std::pair<int, std::string>> &writes() const { return m_writes; }

private:
    void handle(const std::string &line, std::vector<Emission> &out);
    void reply(std::vector<Emission> &out, std::string_view body, Micros delay = 0);
    void parameter(std::string_view rest, std::vector<Emission> &out);
    void parameterReply(std::vector<Emission> &out, const std::string &body);
    void storeRecord(int command, std::string_view record, std::vector<Emission> &out);
    void readTable(int command, std::string_view rest, std::vector<Emission> &out);
    void selectPunches(std::string_view rest, std::vector<Emission> &out);
    void nextPunch(std::string_view rest, std::vector<Emission> &out);
    Table *table(int command);

    CollectorData m_data;
    Behaviour m_behaviour;
    vantaline::LineCodec m_codec;
    std::vector<std::string> m_requests;
    bool m_keepRequests = true;
    int m_lines = 0;
    bool m_dropped = false;
    std::array<std::size_t, 4> m_tableCursor{};
    // Per table (cards, schedules, messages, bells): the first record sent in
    // a dialogue replaces the whole table, as a collector does.
    std::array<bool, 4> m_replaceOnSend{};
    std::vector<std::size_t> m_selection;
    std::size_t m_selected = 0;
    int m_selectionSub = 0;
    std::optional<std::size_t> m_unconfirmed;  // last punch sent as new
    std::vector<std::pair<int, std::string>> m_writes;
    std::optional<std::string> m_heldReply;    // out of order: the answer kept back
};

} // namespace collectorsim
