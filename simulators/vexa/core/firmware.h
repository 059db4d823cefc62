// The module's firmware receiver: takes the blocks of command 100 in order
// and checks each (a data area of 4 + 3072 bytes, the same total size in
// every block, the last-block number that size gives, consecutive block
// numbers with the same block again allowed, zero bytes after the image's
// end in the last block). A block that passes is acknowledged with its own
// number; one that does not is answered with Invalid Parameter and the
// transfer starts over at block 0. One answer can be forced at a chosen
// block (2: "send it again", 9 or 13: the transfer ends).
#pragma once

#include "corvex/packet.h"

#include <cstdint>
#include <string>

namespace vexasim {

struct FirmwareFault {
    std::uint32_t result = 0;   // 0: none; else 2, 9 or 13
    std::uint32_t block = 0;    // the block it answers (once)
};

class FirmwareReceiver {
public:
    explicit FirmwareReceiver(FirmwareFault fault = {}) : m_fault(fault) {}

    // The reply to one block (ResultCode in PARAM1, block × 256 + last in PARAM2).
    corvex::Packet receive(const corvex::Packet &block);

    // The last image received whole, and how many arrived so far.
    const std::string &image() const { return m_complete; }
    int completed() const { return m_completedCount; }
    // Why the last block was refused ("" when it was not).
    const std::string &problem() const { return m_problem; }

private:
    corvex::Packet refuse(const corvex::Packet &block, std::string why);

    FirmwareFault m_fault;
    bool m_faultUsed = false;
    bool m_running = false;
    std::uint32_t m_size = 0;
    std::uint32_t m_next = 0;   // the block expected next
    std::string m_buffer;
    std::string m_complete;
    int m_completedCount = 0;
    std::string m_problem;
};

} // namespace vexasim
