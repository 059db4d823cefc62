#include "corvex/panel.h"

namespace corvex {

PanelState panelState(const Model *model, LinkState link, Protocol protocol)
{
    PanelState s;
    if (link == LinkState::Disconnected)
        return s;
    const bool general = protocol == Protocol::General;
    const bool vexa01 = model && model->vexa01();
    const bool master = link == LinkState::Master;
    s.viewMenu = s.toolsMenu = general;
    s.selectDevice = false;
    s.masterMenuItems = s.devicePassword = master;
    s.timeAndIo = vexa01;
    s.enterMaster = true;
    s.enterMasterCaption = master ? "LEAVE MASTER" : "ENTER MASTER";
    s.enrollDelete = master;
    s.change = master && vexa01 && general;
    s.identifyCancelStatus = true;
    s.captureAndMatching = general;
    s.instantVerifyIdentify = vexa01 && general;
    s.connectCaption = "DISCONNECT";
    return s;
}

} // namespace corvex
