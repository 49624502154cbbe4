#include "display/CWheelModel.h"

#include <cmath>

CWheelOutcome CWheelModel::Turn(int angleDelta, unsigned modifiers) {
    WheelAction action = WheelAction::Browse;
    if ((modifiers & kControlModifier) != 0)
        action = WheelAction::Zoom;
    else if ((modifiers & kShiftModifier) != 0)
        action = WheelAction::Page;
    if (action != m_summing) {
        m_summing = action;
        m_remainder = 0;
    }
    m_remainder += angleDelta;
    const int away = m_remainder / kNotch;
    m_remainder -= away * kNotch;
    if (away == 0)
        return {};
    return {action, -away};
}

double CWheelModel::ZoomFactor(int notches) {
    return std::pow(kZoomPerNotch, -notches);
}
