// The mouse wheel over an image cell without a widget: notches added up from the steps
// a wheel or touch pad sends, and what they do with each modifier.
#include <gtest/gtest.h>

#include <vector>

#include "display/CWheelModel.h"

namespace {

TEST(WheelModel, StepsAddUpToWholeNotchesWithTheModifiersAction) {
    const struct {
        const char* name;
        std::vector<int> deltas; // as the toolkit reports them: positive away from the user
        unsigned modifiers;
        std::vector<CWheelOutcome> outcomes;
    } cases[] = {
        {"a notch towards the user is the next image", {-120}, kNoModifier, {{WheelAction::Browse, 1}}},
        {"a notch away is the previous image", {120}, kNoModifier, {{WheelAction::Browse, -1}}},
        {"two notches in one event", {-240}, kNoModifier, {{WheelAction::Browse, 2}}},
        {"small steps add up", {-40, -40, -40, -40}, kNoModifier, {{}, {}, {WheelAction::Browse, 1}, {}}},
        {"a step back takes from the sum", {-100, 60, -80}, kNoModifier, {{}, {}, {WheelAction::Browse, 1}}},
        {"Shift pages", {-120, 120}, kShiftModifier, {{WheelAction::Page, 1}, {WheelAction::Page, -1}}},
        {"Control zooms", {120}, kControlModifier, {{WheelAction::Zoom, -1}}},
        {"Control wins over Shift", {-120}, kControlModifier | kShiftModifier, {{WheelAction::Zoom, 1}}},
    };
    for (const auto& c : cases) {
        CWheelModel model;
        std::vector<CWheelOutcome> outcomes;
        for (int delta : c.deltas)
            outcomes.push_back(model.Turn(delta, c.modifiers));
        EXPECT_EQ(outcomes, c.outcomes) << c.name;
    }
}

TEST(WheelModel, AChangeOfModifierStartsTheSumAnew) {
    CWheelModel model;
    EXPECT_EQ(model.Turn(-90, kNoModifier), CWheelOutcome{});
    // Browsing's three quarters do not complete a zoom notch.
    EXPECT_EQ(model.Turn(-60, kControlModifier), CWheelOutcome{});
    EXPECT_EQ(model.Turn(-60, kControlModifier), (CWheelOutcome{WheelAction::Zoom, 1}));
    EXPECT_EQ(model.Turn(-90, kNoModifier), CWheelOutcome{});
}

TEST(WheelModel, TenPercentPerNotch) {
    EXPECT_DOUBLE_EQ(CWheelModel::ZoomFactor(-1), 1.1);
    EXPECT_DOUBLE_EQ(CWheelModel::ZoomFactor(1), 1 / 1.1);
    EXPECT_NEAR(CWheelModel::ZoomFactor(-2), 1.21, 1e-12);
}

} // namespace
