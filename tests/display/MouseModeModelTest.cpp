// The application's mouse mode and the views that follow it.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "display/CMouseModeModel.h"

namespace {

// Each Observe returns a subscription that keeps its observer; observers are told in the order
// they subscribed.
TEST(MouseModeModel, TellsItsObserversOfEachChangeInTheOrderTheyCame) {
    CMouseModeModel modes;
    EXPECT_EQ(modes.Get(), MouseMode::None);
    std::vector<std::pair<int, MouseMode>> told;
    auto first = modes.Observe([&](MouseMode mode) { told.emplace_back(1, mode); });
    auto second = modes.Observe([&](MouseMode mode) { told.emplace_back(2, mode); });
    modes.Set(MouseMode::Pan);
    modes.Set(MouseMode::Pan); // no change, nobody told
    EXPECT_EQ(modes.Get(), MouseMode::Pan);
    EXPECT_EQ(told, (std::vector<std::pair<int, MouseMode>>{{1, MouseMode::Pan}, {2, MouseMode::Pan}}));

    told.clear();
    { const auto gone = std::move(first); }
    // The first subscription was destroyed in the scope above, so only the second observer hears
    // of Lut.
    modes.Set(MouseMode::Lut);
    EXPECT_EQ(told, (std::vector<std::pair<int, MouseMode>>{{2, MouseMode::Lut}}));
}

TEST(MouseModeModel, SubscriptionsMayEndWhileTheModelTellsOrOutliveIt) {
    auto modes = std::make_unique<CMouseModeModel>();
    int told = 0;
    CMouseModeModel::CSubscription self;
    CMouseModeModel::CSubscription other;
    // While told of Zoom, this observer ends both subscriptions: the other is skipped for Zoom,
    // and nobody hears of Pan.
    self = modes->Observe([&](MouseMode) {
        ++told;
        self = {};
        other = {};
    });
    other = modes->Observe([&](MouseMode) { ++told; });
    modes->Set(MouseMode::Zoom);
    modes->Set(MouseMode::Pan);
    // Zoom counts once, from this observer; Pan counts nothing.
    EXPECT_EQ(told, 1);

    auto late = modes->Observe([&](MouseMode) { ++told; });
    modes.reset(); // the views of a window may go after the window's model
    // The subscription is ended after its model is gone, with no call to the observer.
    late = {};
    EXPECT_EQ(told, 1);
}

} // namespace
