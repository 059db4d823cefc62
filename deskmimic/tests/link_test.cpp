#include "deskmimic/commands.h"
#include "deskmimic/link.h"
#include "fakes.h"

#include <gtest/gtest.h>

using namespace deskmimic;
using deskmimic::test::RecordingHost;

TEST(Link, SendsFramedRequestsAndRefusesBadBodies)
{
    RecordingHost host;
    Link link(host);
    EXPECT_TRUE(link.send("0204,0,1234"));
    EXPECT_EQ(host.frames.back(), std::string("\xF1" "0204,0,1234" "18" "\xF2"));
    EXPECT_FALSE(link.send(std::string("0215,") + '\xF2'));
    EXPECT_FALSE(link.send(std::string("0215,ab\0c", 9)));
    EXPECT_TRUE(link.send("0215," + std::string(kMaxRequestBody - 5, '0')));
    EXPECT_FALSE(link.send("0215," + std::string(kMaxRequestBody - 4, '0')));
    EXPECT_EQ(host.frames.size(), 2u);
}

TEST(Link, RepliesSplitGluedAndIgnored)
{
    RecordingHost host;
    Link link(host);
    std::vector<std::string> dropped;
    link.setTrace([&](TraceKind k, const std::string &t) {
        if (k == TraceKind::Dropped)
            dropped.push_back(t);
    });
    std::string a = encodeFrame("0208,OK,C");
    std::string b = encodeFrame("0208,OK,0,1,1234");
    // Split in three pieces across both messages.
    link.received(0, a.substr(0, 3));
    EXPECT_TRUE(host.replies.empty());
    link.received(1, a.substr(3) + b.substr(0, 5));
    ASSERT_EQ(host.replies.size(), 1u);
    EXPECT_EQ(host.replies[0].data, "C");
    link.received(2, b.substr(5));
    ASSERT_EQ(host.replies.size(), 2u);
    EXPECT_EQ(host.replies[1].data, "0,1,1234");
    // Neither OK nor NG, two start bytes, no start byte: dropped, traced.
    link.received(3, encodeFrame("0208,??,0") + "\xF1" + encodeFrame("0000,OK,0") + "0000,OK\xF2");
    EXPECT_EQ(host.replies.size(), 2u);
    EXPECT_EQ(dropped.size(), 3u);
}

TEST(Link, UploadAsksForEachNextPacket500msAfterTheLast)
{
    RecordingHost host;
    Link link(host);
    ASSERT_TRUE(link.startUpload(exec::UploadUser, "1234"));
    EXPECT_EQ(host.bodies().back(), "0213,1234");
    link.received(1000, encodeFrame("0213,OK,1,rec1"));
    ASSERT_EQ(link.nextDeadline(), 501000);
    link.handleTimers(500999);
    EXPECT_EQ(host.frames.size(), 1u);
    link.handleTimers(501000);
    EXPECT_EQ(host.bodies().back(), "0213,OK,1234");
    link.received(600000, encodeFrame("0213,OK,1,rec2"));
    link.handleTimers(1100000);
    EXPECT_EQ(host.bodies().back(), "0213,OK,1234");
    link.received(1200000, encodeFrame("0213,OK,0,rec3"));
    EXPECT_FALSE(link.nextDeadline());
    EXPECT_FALSE(link.uploading());
    EXPECT_EQ(host.frames.size(), 3u);
    EXPECT_EQ(host.replies.size(), 3u);

    // All users: no ID in the follow-up requests; an NG ends the transfer.
    RecordingHost h2;
    Link l2(h2);
    l2.startUpload(exec::UploadAllUsers);
    l2.received(0, encodeFrame("0214,OK,1,x"));
    l2.handleTimers(kChainPause);
    EXPECT_EQ(h2.bodies(), (std::vector<std::string>{"0214", "0214,OK"}));
    l2.received(kChainPause + 1, encodeFrame("0214,NG,05"));
    EXPECT_FALSE(l2.uploading());
    EXPECT_FALSE(l2.nextDeadline());

    // A reply of another command does not advance the upload.
    RecordingHost h3;
    Link l3(h3);
    l3.startUpload(exec::UploadLog);
    l3.received(0, encodeFrame("0213,OK,1,x"));
    EXPECT_FALSE(l3.nextDeadline());
    EXPECT_TRUE(l3.uploading());
}

TEST(Link, DelayedRequestAndReset)
{
    RecordingHost host;
    Link link(host);
    link.sendAfter(100, kChainPause, requestBody(CommandType::Exec, exec::SendImage));
    EXPECT_EQ(link.nextDeadline(), 100 + kChainPause);
    link.handleTimers(100 + kChainPause - 1);
    EXPECT_TRUE(host.frames.empty());
    link.handleTimers(100 + kChainPause);
    EXPECT_EQ(host.bodies(), std::vector<std::string>{"0217"});
    link.sendAfter(0, kChainPause, "0217");
    link.received(0, "\xF1" "0208,O");
    link.reset();
    EXPECT_FALSE(link.nextDeadline());
    link.received(1, encodeFrame("0000,OK,0"));
    ASSERT_EQ(host.replies.size(), 1u);
    EXPECT_EQ(host.replies[0].code, 0);
}
