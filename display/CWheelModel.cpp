/*
 * Turn applies the first binding whose modifier is held, keeps a running sum for that action, and
 * answers only whole notches, with the sign reversed. ZoomFactor turns those notches into a scale.
 */
#include "display/CWheelModel.h"

#include <cmath>

CWheelOutcome CWheelModel::Turn(int angleDelta, unsigned modifiers) {
    WheelAction action = WheelAction::None;
    for (const CWheelBinding& binding : kWheelBindings) {
        if (binding.modifier == kNoModifier || (modifiers & binding.modifier) != 0) {
            action = binding.action;
            break;
        }
    }
    if (action != m_summing) {
        m_summing = action;
        m_remainder = 0;
    }
    m_remainder += angleDelta;
    // Integer division truncates toward zero, so the remainder keeps its sign. A sum of 300 gives
    // 2 notches and leaves 60; a sum of -130 gives -1 notch and leaves -10.
    const int away = m_remainder / kNotch;
    m_remainder -= away * kNotch;
    if (away == 0)
        return {};
    return {action, -away};
}

double CWheelModel::ZoomFactor(int notches) {
    return std::pow(kZoomPerNotch, -notches);
}
