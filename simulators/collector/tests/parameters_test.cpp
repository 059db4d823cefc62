#include "collector.h"

#include <gtest/gtest.h>

using namespace collectorsim;

namespace {

Collector make(Behaviour b)
{
    CollectorData d;
    d.collectorNumber = "5";
    d.setDefaults();
    return Collector(d, b);
}

std::string wire(const std::vector<Emission> &out)
{
    std::string s;
    for (const auto &e : out)
        s += e.bytes;
    return s;
}

} // namespace

TEST(CollectorParameters, EveryEditorParameterReadsAsANumberAndWritesAreRecorded)
{
    Collector c = make({});
    for (int n : {281, 282, 283, 286, 173, 79, 96, 168, 169}) {
        std::string r = wire(c.receive("1;5;0;7;" + std::to_string(n) + ";\r"));
        EXPECT_EQ(r, "5;1;0;7;" + std::to_string(n) + ";" + c.data().parameters.at(n) + ";\r");
        EXPECT_FALSE(c.data().parameters.at(n).empty()) << n;
    }
    EXPECT_EQ(wire(c.receive("1;5;0;8;622;2500;\r1;5;0;8;283;1;\r")), "5;1;0;8;622;\r5;1;0;8;283;\r");
    EXPECT_EQ(c.data().parameters.at(23), "2500");
    EXPECT_EQ(c.data().parameters.at(283), "1");
    EXPECT_EQ(c.writes(), (std::vector<std::pair<int, std::string>>{{622, "2500"}, {283, "1"}}));
}

TEST(CollectorParameters, OutOfOrderAndTwice)
{
    Behaviour late;
    late.outOfOrder = true;
    Collector c = make(late);
    EXPECT_EQ(wire(c.receive("1;5;0;7;283;\r")), "");
    EXPECT_EQ(wire(c.receive("1;5;0;7;284;\r")), "5;1;0;7;284;0;\r5;1;0;7;283;0;\r");
    EXPECT_EQ(wire(c.receive("1;5;0;7;285;\r")), "");
    // The closing request lets the last answer out.
    EXPECT_EQ(wire(c.receive("1;5;50;\r")), "5;1;0;7;285;0;\r");

    Behaviour again;
    again.twice = true;
    Collector d = make(again);
    auto out = d.receive("1;5;0;8;283;1;\r");
    ASSERT_EQ(out.size(), 1u);   // both in one piece
    EXPECT_EQ(out[0].bytes, "5;1;0;8;283;\r5;1;0;8;283;\r");
}
