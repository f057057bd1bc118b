// ScreenHooks: plugs the screens into the game flow. The level controller and
// the level call the interface through FlowHooks (open the HUD, prepare and
// open the completed window, bind the upgrade buttons, float a score...);
// the screens answer the other way through ScreenLinks. Installing sets both
// sides: the flow's screen hooks, and ControllerLinks as the screens' links
// unless links are installed already (tests install fakes). UI, the root of
// the interface, installs them when it is created and removes them when it
// is destroyed.
#pragma once

class ScreenHooks {
public:
    static void Install();
    static void Remove();
};
