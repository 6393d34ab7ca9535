// The ids of the frame's bars and controls, with the command identifiers of the menu, the
// accelerators and the tool bars (document/CommandIds.h). Every QAction carries its id in
// QAction::data().
#pragma once

#include "document/CommandIds.h"

namespace cmd {

// Status-bar indicator panes.
constexpr int ID_INDICATOR_KANA = 59142;
constexpr int ID_INDICATOR_CAPS = 59137;
constexpr int ID_INDICATOR_NUM = 59138;
constexpr int ID_INDICATOR_SCRL = 59139;

// Bars and controls of the frame.
constexpr int AFX_IDW_TOOLBAR = 59392;
constexpr int AFX_IDW_STATUS_BAR = 59393;
constexpr int ID_MEASURE_BAR = 59647;
constexpr int IDC_MEASURE_SCROLL = 1062;
constexpr int IDC_MEASURE_LABEL = 1065;

} // namespace cmd
