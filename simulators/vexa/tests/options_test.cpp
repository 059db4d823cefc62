// The simulated module's options: what each line keeps, its defaults, and
// Corvex's own option exchanges against it.
#include "loop.h"
#include "options.h"

#include "corvex/commands.h"
#include "corvex/operations/options.h"
#include "corvex/results.h"

#include <gtest/gtest.h>

using namespace corvex;
using vexasim::Options;

TEST(ModuleOptions, EachLineAnswersOnlyItsOwnCommands)
{
    Options v10(3, 9600), v01(4, 38400);
    int mode = 2;
    EXPECT_FALSE(v10.handle(build::getSystemOption(1), mode).has_value());
    EXPECT_FALSE(v01.handle(build::getImageOption(), mode).has_value());
    EXPECT_FALSE(v01.handle(build::status(), mode).has_value());
    // The Vexa10-LV's defaults; the Vexa01 line's channel 0 at the module's speed.
    EXPECT_EQ(v10.handle(build::getImageOption(), mode)->param2, 20u << 16 | 40u << 8 | 20u);
    EXPECT_EQ(v01.value(72), 2u);
    // Out of range or unknown: Invalid Parameter, and nothing changes.
    for (const Packet &p : {build::setSystemOption(33, 9), build::setSystemOption(3, 4), build::setSystemOption(7, 1),
                            build::setSystemOption(80, 9)})
        EXPECT_EQ(v01.handle(p, mode)->param1, result::InvalidParameter);
    EXPECT_EQ(v01.value(33), 4u);
    EXPECT_EQ(v10.handle(build::setImageOption(64, 0, 0), mode)->param1, result::InvalidParameter);
    EXPECT_EQ(v10.handle(build::setCapturePeriod(0), mode)->param1, result::InvalidParameter);
    EXPECT_EQ(v01.handle(build::getSystemOption(7), mode)->param1, result::InvalidParameter);
}

TEST(ModuleOptions, Vexa01ReadSetSaveDefaultsFromTheTool)
{
    Loop loop({}, 4, 0x0155);
    loop.connect();
    ASSERT_EQ(loop.session->view().link, LinkState::Connected);
    auto *options = loop.session->family<OptionsFamily>();
    loop.act<OptionsFamily>([](OptionsFamily &o, Context &c) { o.read(c); });
    EXPECT_EQ(options->loaded(), 1);
    EXPECT_EQ(options->systemValues().at(33), 4u);
    EXPECT_EQ(options->systemValues().at(80), 1000u);
    EXPECT_EQ(options->templateMode(), 2);

    loop.act<OptionsFamily>([](OptionsFamily &o, Context &c) { o.setSystemOption(c, 33, 8); });
    EXPECT_EQ(loop.lastMessage(), "To set option succeeded.");
    EXPECT_EQ(loop.module.options().value(33), 8u);
    EXPECT_EQ(loop.module.options().saved().at(33), 4u);
    loop.act<OptionsFamily>([](OptionsFamily &o, Context &c) { o.save(c); });
    EXPECT_EQ(loop.lastMessage(), "To save Sys-option succeeded.");
    EXPECT_EQ(loop.module.options().saved().at(33), 8u);

    loop.act<OptionsFamily>([](OptionsFamily &o, Context &c) { o.setTemplateMode(c, 4); });
    EXPECT_EQ(loop.messages.back(), "To set & save template mode succeeded.");
    EXPECT_EQ(options->templateMode(), 4);
    EXPECT_EQ(options->systemValues().at(80), 500u);

    loop.act<OptionsFamily>([](OptionsFamily &o, Context &c) { o.setDefaults(c); });
    EXPECT_EQ(loop.lastMessage(), "To set default option succeeded.");
    EXPECT_EQ(options->systemValues().at(33), 4u);
    EXPECT_EQ(options->templateMode(), 4);
    EXPECT_EQ(options->loaded(), 3);
}

TEST(ModuleOptions, Vexa10SetsAndDefaultsFromTheTool)
{
    Loop loop({}, 0x3030, 0x0120);
    loop.connect();
    auto *options = loop.session->family<OptionsFamily>();
    loop.act<OptionsFamily>([](OptionsFamily &o, Context &c) { o.setImageOption(c, 9, 60, 70); });
    loop.act<OptionsFamily>([](OptionsFamily &o, Context &c) { o.setCapturePeriod(c, 200); });
    EXPECT_EQ(loop.lastMessage(), "To set capture period succeeded.");
    loop.act<OptionsFamily>([](OptionsFamily &o, Context &c) { o.read(c); });
    EXPECT_EQ(options->vexa10().gain, 9);
    EXPECT_EQ(options->vexa10().contrast, 70);
    EXPECT_EQ(options->vexa10().capturePeriod, 200);
    loop.act<OptionsFamily>([](OptionsFamily &o, Context &c) { o.setDefaults(c); });
    EXPECT_EQ(loop.lastMessage(), "To set default option succeeded.");
    EXPECT_EQ(loop.module.options().vexa10(), OptionsFamily::vexa10Defaults(*findModel(0x3030)));
    EXPECT_EQ(options->vexa10(), loop.module.options().vexa10());
}
