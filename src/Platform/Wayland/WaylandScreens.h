#pragma once
// The screens as Qt sees them in a Wayland session, and on KWin the preview panel kept above the
// other windows for as long as Quillet runs.

#include "Platform/Linux/QtScreens.h"
#include "Platform/Wayland/KWinPanelAbove.h"

class WaylandScreens final : public QtScreens {
private:
    KWinPanelAbove panelAbove;
};
