// The collector simulator's model: what the end-to-end tests and the
// benchmarks rely on.
#include "collector.h"

#include <gtest/gtest.h>

using namespace collectorsim;

namespace {

const std::string CR = "\r";

std::string answers(Collector &c, const std::string &request)
{
    std::string out;
    for (const auto &e : c.receive(request + CR))
        out += e.drop ? std::string("<drop>") : e.bytes;
    return out;
}

Collector make(Behaviour behaviour = {})
{
    CollectorData d;
    d.collectorNumber = "5";
    d.allocation[1] = 2;
    d.setDefaults();
    d.punches = {{"10;01/03/26;08:00;1;E;0;01;1;", false}, {"20;01/03/26;09:00;1;E;0;01;2;", false},
                 {"10;02/03/26;08:00;1;E;0;01;3;", true}};
    return Collector(d, behaviour);
}

} // namespace

TEST(CollectorSim, PunchSelectionsAndNewMarks)
{
    Collector c = make();
    EXPECT_EQ(answers(c, "1;5;11;3;0000000000000010;"), "5;1;11;3;2;" + CR);
    EXPECT_EQ(answers(c, "1;5;11;2;01/03/26;"), "5;1;11;2;2;" + CR);
    EXPECT_EQ(answers(c, "1;5;11;4;"), "5;1;11;4;3;" + CR);
    EXPECT_EQ(answers(c, "1;5;11;1;"), "5;1;11;1;2;" + CR);
    EXPECT_EQ(answers(c, "1;5;12;1;"), "5;1;12;1;1;10;01/03/26;08:00;1;E;0;01;1;" + CR);
    // The link is lost here: the record sent was never confirmed.
    EXPECT_EQ(answers(c, "1;5;11;1;"), "5;1;11;1;2;" + CR);
    answers(c, "1;5;12;1;");
    answers(c, "1;5;12;1;");
    EXPECT_EQ(answers(c, "1;5;12;1;"), "5;1;12;1;2;" + CR);
    EXPECT_EQ(answers(c, "1;5;11;1;"), "5;1;11;1;0;" + CR);
}

TEST(CollectorSim, TablesParametersAndDrop)
{
    Collector c = make();
    EXPECT_EQ(answers(c, "1;5;7;1;a;"), "5;1;7;1;" + CR);
    EXPECT_EQ(answers(c, "1;5;7;2;b;"), "5;1;7;1;" + CR);
    EXPECT_EQ(answers(c, "1;5;7;3;c;"), "5;1;7;2;" + CR);   // room for two
    EXPECT_EQ(answers(c, "1;5;25;1;"), "5;1;25;1;2;" + CR);
    EXPECT_EQ(answers(c, "1;5;25;2;"), "5;1;25;2;1;a;" + CR);
    answers(c, "1;5;25;2;");
    EXPECT_EQ(answers(c, "1;5;25;2;"), "5;1;25;3;" + CR);

    EXPECT_EQ(answers(c, "1;5;0;8;622;300;"), "5;1;0;8;622;" + CR);
    EXPECT_EQ(answers(c, "1;5;0;7;23;"), "5;1;0;7;23;300;" + CR);
    EXPECT_EQ(answers(c, "1;5;3;1;"), "5;1;3;1;262144;2;100;100;100;" + CR);
    std::string line = c.data().parameterLine;
    EXPECT_EQ(answers(c, "1;5;4;"), "5;1;4;" + line + CR);

    Behaviour drop;
    drop.dropAfter = 2;
    Collector d = make(drop);
    EXPECT_EQ(answers(d, "1;5;1;"), "5;1;1;" + CR);
    EXPECT_EQ(answers(d, "1;5;11;4;"), "5;1;11;4;3;" + CR);
    EXPECT_EQ(answers(d, "1;5;12;4;"), "<drop>");
    EXPECT_EQ(answers(d, "1;5;12;4;"), "");
}

TEST(CollectorSim, SendingATableReplacesIt)
{
    CollectorData d;
    d.collectorNumber = "5";
    d.setDefaults();
    d.generateTables(3);
    Collector c(d, {});
    // Each dialogue's send starts the table afresh; the other tables stay.
    for (int round = 0; round < 2; ++round) {
        answers(c, "1;5;1;");
        EXPECT_EQ(answers(c, "1;5;7;1;a;"), "5;1;7;1;" + CR);
        EXPECT_EQ(answers(c, "1;5;7;2;b;"), "5;1;7;1;" + CR);
        EXPECT_EQ(answers(c, "1;5;50;"), "");
        answers(c, "1;5;1;");
        EXPECT_EQ(answers(c, "1;5;25;1;"), "5;1;25;1;2;" + CR) << round;
        EXPECT_EQ(answers(c, "1;5;25;2;"), "5;1;25;2;1;a;" + CR);
        EXPECT_EQ(answers(c, "1;5;27;1;"), "5;1;27;1;3;" + CR);
    }
    EXPECT_EQ(c.data().cards.records, (std::vector<std::string>{"1;a;", "2;b;"}));
}
