// The module's free user-data area (addresses 0 to 8191): read (43), write
// at most 256 bytes (44), erase (45).
#pragma once

#include "corvex/context.h"

#include <string>
#include <string_view>

namespace corvex {

class UserDataFamily final : public Family {
public:
    static constexpr int kAreaSize = 8192;
    static constexpr int kMaxWrite = 256;

    // The write "Size:": the characters of the text, one space at the very
    // end not counted.
    static int writeSize(std::string_view text);

    bool serves(std::uint32_t command) const override;
    void reply(Context &ctx, const Packet &packet) override;

    // False (nothing sent) when the address or size is 8192 or more.
    bool read(Context &ctx, int address, int size);
    // False (nothing sent) when the address is out of the area, the text
    // is empty or longer than 256 characters.
    bool write(Context &ctx, int address, std::string_view text);
    void erase(Context &ctx);

    // The bytes of the last read, and how many reads have come back.
    const std::string &readData() const { return m_data; }
    int reads() const { return m_reads; }

private:
    std::string m_data;
    int m_reads = 0;
};

} // namespace corvex
