// Which controls and menus of the main panel are enabled in each state, per
// model line and protocol: a pure function the window applies.
#pragma once

#include "corvex/context.h"
#include "corvex/models.h"

namespace corvex {

struct PanelState {
    bool viewMenu = false;
    bool toolsMenu = false;
    bool selectDevice = true;        // the "Select &Device" items
    bool masterMenuItems = false;    // System Information, Database Manager, Log Data, User Data
    bool devicePassword = false;
    bool timeAndIo = false;          // "Set &Time...", "I/O &Control..."
    bool enterMaster = false;
    const char *enterMasterCaption = "ENTER MASTER";
    bool enrollDelete = false;
    bool change = false;
    bool identifyCancelStatus = false;
    bool captureAndMatching = false; // VERIFY, INSTANT MATCHING, GET TEMPLATE, CAPTURE, "Continuous Capture"
    bool instantVerifyIdentify = false;
    const char *connectCaption = "CONNECT";
    bool powerVisible = false;
};

PanelState panelState(const Model *model, LinkState link, Protocol protocol);

} // namespace corvex
