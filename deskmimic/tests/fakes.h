// A link host that records what the core sends and receives, for the core's
// tests.
#pragma once

#include "deskmimic/link.h"

#include <string>
#include <vector>

namespace deskmimic::test {

struct RecordingHost : LinkHost {
    std::vector<std::string> frames;
    std::vector<Reply> replies;
    std::function<void(const Reply &, Micros)> onReply;
    void write(const std::string &frame) override { frames.push_back(frame); }
    void replyReceived(const Reply &reply, Micros now) override
    {
        replies.push_back(reply);
        if (onReply)
            onReply(reply, now);
    }
    // The bodies sent so far.
    std::vector<std::string> bodies() const
    {
        std::vector<std::string> out;
        for (const auto &f : frames)
            out.push_back(f.substr(1, f.size() - 4));
        return out;
    }
};

} // namespace deskmimic::test
