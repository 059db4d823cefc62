// The simulated module's firmware receiver: what it accepts, what it
// refuses, the answers it can be told to force, and a whole update from
// Corvex's own engine arriving byte for byte.
#include "firmware.h"
#include "loop.h"
#include "module.h"

#include "corvex/commands.h"
#include "corvex/operations/firmware.h"
#include "corvex/parser.h"
#include "corvex/results.h"
#include "corvex/session.h"

#include <gtest/gtest.h>

using namespace corvex;
using vexasim::FirmwareFault;
using vexasim::FirmwareReceiver;

namespace {

std::string image(std::size_t size)
{
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>(i % 253 + 1);
    return s;
}

std::uint32_t lastOf(const std::string &file) { return static_cast<std::uint32_t>((file.size() - 1) / 3072); }

Packet block(const std::string &file, std::uint32_t n)
{
    return build::firmwareBlock(n, lastOf(file), static_cast<std::uint32_t>(file.size()),
                                std::string_view(file).substr(std::size_t{n} * 3072, 3072));
}

} // namespace

TEST(FirmwareReceiver, TakesTheBlocksInOrderWithResends)
{
    const std::string file = image(2 * 3072 + 17);
    FirmwareReceiver r;
    for (std::uint32_t n : {0u, 1u, 1u, 2u}) {
        const Packet a = r.receive(block(file, n));
        EXPECT_EQ(a.command, cmd::FirmwareBlock);
        EXPECT_EQ(a.param1, result::Success) << r.problem();
        EXPECT_EQ(a.param2, n * 256 + 2);
    }
    EXPECT_EQ(r.completed(), 1);
    EXPECT_EQ(r.image(), file);
}

TEST(FirmwareReceiver, RefusesMalformedBlocks)
{
    const std::string file = image(3072 + 10);
    struct Case {
        const char *what;
        std::vector<Packet> before;
        Packet bad;
    };
    Packet shortData = block(file, 0);
    shortData.data.pop_back();
    Packet wrongLast = block(file, 0);
    wrongLast.param2 = 0 * 256 + 3;
    Packet dirtyPadding = block(file, 1);
    dirtyPadding.data[4 + 10 + 5] = 'x';
    Packet otherSize = block(image(3072 + 11), 1);
    Packet zeroSize = block(file, 0);
    zeroSize.data[0] = zeroSize.data[1] = zeroSize.data[2] = zeroSize.data[3] = 0;
    const std::vector<Case> cases = {
        {"short data", {}, shortData},
        {"last block number not the size's", {}, wrongLast},
        {"padding not zero", {block(file, 0)}, dirtyPadding},
        {"size changed between blocks", {block(file, 0)}, otherSize},
        {"a block without block 0", {}, block(file, 1)},
        {"total size zero", {}, zeroSize},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FirmwareReceiver r;
        for (const Packet &p : c.before)
            ASSERT_EQ(r.receive(p).param1, result::Success);
        EXPECT_EQ(r.receive(c.bad).param1, result::InvalidParameter);
        EXPECT_NE(r.problem(), "");
        EXPECT_EQ(r.completed(), 0);
    }
    // A skipped block.
    const std::string three = image(3 * 3072);
    FirmwareReceiver r;
    r.receive(block(three, 0));
    EXPECT_EQ(r.receive(block(three, 2)).param1, result::InvalidParameter);
}

TEST(FirmwareReceiver, ForcedAnswers)
{
    const std::string file = image(3 * 3072);
    {
        // 2 once at block 1: the same block again is taken.
        FirmwareReceiver r(FirmwareFault{result::Failed, 1});
        EXPECT_EQ(r.receive(block(file, 0)).param1, result::Success);
        EXPECT_EQ(r.receive(block(file, 1)).param1, result::Failed);
        EXPECT_EQ(r.receive(block(file, 1)).param1, result::Success);
        EXPECT_EQ(r.receive(block(file, 2)).param1, result::Success);
        EXPECT_EQ(r.image(), file);
    }
    for (std::uint32_t code : {result::InvalidParameter, result::Canceled}) {
        FirmwareReceiver r(FirmwareFault{code, 2});
        r.receive(block(file, 0));
        r.receive(block(file, 1));
        EXPECT_EQ(r.receive(block(file, 2)).param1, code);
        EXPECT_EQ(r.completed(), 0);
        // The transfer ended: a later block 2 has no start.
        EXPECT_EQ(r.receive(block(file, 2)).param1, result::InvalidParameter);
    }
}


TEST(FirmwareReceiver, AWholeUpdateFromTheToolArrivesByteForByte)
{
    vexasim::Faults faults;
    faults.firmware = {result::Failed, 1};
    faults.errCode2 = 0;
    Loop loop(faults);
    loop.session->connectClicked(0);
    loop.run();
    ASSERT_EQ(loop.session->view().link, LinkState::Connected);

    const std::string file = image(3 * 3072 + 1000);
    loop.session->act<FirmwareFamily>(0, [&](FirmwareFamily &f, Context &c) { f.start(c, file); });
    loop.run();
    EXPECT_EQ(loop.messages.back(), FirmwareFamily::kComplete);
    EXPECT_EQ(loop.module.firmware().image(), file);
    int blocks = 0;
    for (const Packet &p : loop.module.commands())
        blocks += p.command == cmd::FirmwareBlock;
    EXPECT_EQ(blocks, 5);   // four blocks and block 1 again
}
