// Framing of the collector line: text fields each followed by ';', one CR at
// the end of a line, every byte optionally XOR-masked with one key byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantaline {

constexpr char kCR = '\r';

// The masking byte of a key text: its first four characters XORed together.
// A shorter key uses the characters it has.
std::uint8_t keyByte(std::string_view key);

// A request on the line: PC number, collector number, then the body (which
// already carries its own ';' terminators), then CR.
std::string request(std::string_view pc, std::string_view collector, std::string_view body);

// Receive side: a buffer of unmasked bytes not yet taken as a line.
class LineCodec {
public:
    void setKey(std::optional<std::uint8_t> key) { m_key = key; }
    std::optional<std::uint8_t> key() const { return m_key; }

    // Bytes for the wire (masked when a key is set).
    std::string mask(std::string_view line) const;

    // Appends arriving bytes, unmasking them.
    void feed(std::string_view bytes);
    // The text before the first CR, removed with its CR, when the buffer
    // holds one.
    std::optional<std::string> takeLine();
    bool hasLine() const { return m_buffer.find(kCR) != std::string::npos; }
    std::size_t buffered() const { return m_buffer.size(); }
    void clear() { m_buffer.clear(); }

private:
    std::optional<std::uint8_t> m_key;
    std::string m_buffer;
};

// A reply line split into its address fields, its command and the rest.
struct Reply {
    std::string collector;             // field 1
    std::string pc;                    // field 2
    std::optional<long> command;       // field 3 when it is a decimal integer
    std::string rest;                  // what follows field 3

    static Reply parse(std::string_view line);
    bool addressedFrom(std::string_view collectorNumber, std::string_view pcNumber) const
    {
        return collector == collectorNumber && pc == pcNumber;
    }
};

// The protocol monitor's form of a line: "[" position "]" ">" or "<" text.
std::string monitorLine(int position, bool sent, std::string_view text);

} // namespace vantaline
