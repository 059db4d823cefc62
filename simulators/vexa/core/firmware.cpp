#include "firmware.h"

#include "corvex/commands.h"
#include "corvex/results.h"

#include <algorithm>

namespace vexasim {

using namespace corvex;

namespace {

constexpr std::uint32_t kBlock = static_cast<std::uint32_t>(kFirmwareBlockSize);
constexpr std::uint32_t kMaxSize = 256 * kBlock;

Packet answer(const Packet &block, std::uint32_t result)
{
    Packet p;
    p.command = cmd::FirmwareBlock;
    p.param1 = result;
    p.param2 = block.param2;
    return p;
}

} // namespace

Packet FirmwareReceiver::refuse(const Packet &block, std::string why)
{
    m_problem = std::move(why);
    m_running = false;
    m_buffer.clear();
    return answer(block, result::InvalidParameter);
}

Packet FirmwareReceiver::receive(const Packet &block)
{
    m_problem.clear();
    const std::uint32_t n = block.param2 >> 8;
    const std::uint32_t last = block.param2 & 0xFF;
    if (m_fault.result && !m_faultUsed && n == m_fault.block) {
        m_faultUsed = true;
        if (m_fault.result != result::Failed) {
            m_running = false;
            m_buffer.clear();
        }
        return answer(block, m_fault.result);
    }
    if (block.data.size() != 4 + kBlock)
        return refuse(block, "data size " + std::to_string(block.data.size()));
    const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(block.data[i])); };
    const std::uint32_t size = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
    if (size == 0 || size > kMaxSize)
        return refuse(block, "total size " + std::to_string(size));
    if (n > 255 || last != (size - 1) / kBlock || n > last)
        return refuse(block, "block " + std::to_string(n) + " of last " + std::to_string(last) + " for size " +
                                 std::to_string(size));
    if (n == 0) {
        m_running = true;
        m_size = size;
        m_next = 0;
        m_buffer.clear();
    } else if (!m_running || size != m_size) {
        return refuse(block, "block " + std::to_string(n) + " without its first block");
    }
    if (n != m_next && n + 1 != m_next)
        return refuse(block, "block " + std::to_string(n) + " where " + std::to_string(m_next) + " was due");
    const std::uint32_t offset = n * kBlock;
    const std::uint32_t count = std::min(kBlock, size - offset);
    for (std::size_t i = 4 + count; i < block.data.size(); ++i)
        if (block.data[i] != '\0')
            return refuse(block, "padding byte " + std::to_string(i - 4) + " of the last block is not zero");
    m_buffer.resize(offset);   // a block sent again replaces itself
    m_buffer.append(block.data, 4, count);
    m_next = n + 1;
    if (n == last) {
        m_complete = std::move(m_buffer);
        m_buffer.clear();
        m_running = false;
        ++m_completedCount;
    }
    return answer(block, result::Success);
}

} // namespace vexasim
