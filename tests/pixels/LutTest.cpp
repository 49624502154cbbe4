/*
 * Checks that CLut holds one grey level per stored value for a window given by centre and width.
 * SetWindow validates the window and reports whether the table was recomputed, and the table must
 * equal ComputeEntry at every index. The cases cover the default window, inversion, signed tables,
 * the window limits, when recomputation happens and rescaled windows.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "pixels/CLut.h"

namespace {

struct EntryCase {
    const char* name;
    int centre, width;
    bool inverted;
    bool isSigned;
    int index;
    int grey;
};

TEST(Lut, ComputesEntriesOfTheWindow) {
    // The default window (centre 2048, width 4096) gives 0 at the first two indices, 127 at the
    // centre and 255 at the end. With width 1, values at or below the centre are black and values
    // above it white. Inverting turns the ramp down, so the centre of a centre-1000, width-200
    // window gives 255 - 128. In the signed cases index 2048 is the value 0, and a width of 400
    // runs from index 1848 to 2248.
    const EntryCase cases[] = {
        {"default window, first entry", 2048, 4096, false, false, 0, 0},
        {"default window, second entry", 2048, 4096, false, false, 1, 0},
        {"default window, centre", 2048, 4096, false, false, 2048, 127},
        {"default window, last entry", 2048, 4096, false, false, 4095, 255},
        {"width 1 at the centre", 1000, 1, false, false, 1000, 0},
        {"width 1 above the centre", 1000, 1, false, false, 1001, 255},
        {"width 1 below the centre", 1000, 1, false, false, 999, 0},
        {"inverted at the low bound", 1000, 200, true, false, 900, 255},
        {"inverted at the high bound", 1000, 200, true, false, 1100, 0},
        {"inverted ramp runs down", 1000, 200, true, false, 1000, 255 - 128},
        {"signed value 0 is mid-grey", 0, 400, false, true, 2048, 127},
        {"signed low bound", 0, 400, false, true, 1848, 0},
        {"signed high bound", 0, 400, false, true, 2248, 255},
        // The lower bound -3000 lies below the smallest signed value -2048: the table
        // still ramps through it instead of wrapping to a huge bound.
        {"signed wide window, smallest value", 0, 6000, false, true, 0, 40},
        {"signed wide window, value 0", 0, 6000, false, true, 2048, 127},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLut lut(4096);
        (void)lut.SetWindow(c.centre, c.width, c.inverted, c.isSigned, true);
        // For the wide signed window, index 0 is the value -2048, which lies 952 above the lower
        // bound -3000; 952 / 6000 of 255 comes to about 40.
        EXPECT_EQ(lut.ComputeEntry(c.index, 256, c.isSigned), c.grey);
        EXPECT_EQ(lut.table()[static_cast<std::size_t>(c.index)], c.grey);
    }
}

TEST(Lut, StartsWithTheDefaultWindow) {
    // A new table starts with the default window, one entry per stored value, and is already
    // filled.
    const CLut lut(4096);
    EXPECT_EQ(lut.centre(), 2048);
    EXPECT_EQ(lut.width(), 4096);
    EXPECT_FALSE(lut.inverted());
    EXPECT_EQ(lut.entryCount(), 4096);
    ASSERT_EQ(lut.table().size(), 4096u);
    EXPECT_EQ(lut.table()[2048], 127);
}

TEST(Lut, EntryCountFollowsBitsStored) {
    // The count is 2 to the power of Bits Stored, capped at 65536; 0 bits still yields 2 entries.
    EXPECT_EQ(CLut::EntryCountFor(12), 4096);
    EXPECT_EQ(CLut::EntryCountFor(16), 65536);
    EXPECT_EQ(CLut::EntryCountFor(8), 256);
    EXPECT_EQ(CLut::EntryCountFor(0), 2);
    EXPECT_EQ(CLut::EntryCountFor(40), 65536); // damaged: no more than the 16-bit samples need
}

struct RefusedWindow {
    const char* name;
    int centre, width;
};

TEST(Lut, RefusesWindowsOutsideTheLimits) {
    // The centre must lie in -16384 to 16383 and the width in 1 to 32767. A refused window returns
    // false and leaves the default window in place; the boundary values tested below are accepted.
    const RefusedWindow cases[] = {{"centre 16384", 16384, 100},
                                   {"centre -16385", -16385, 100},
                                   {"width 32768", 0, 32768},
                                   {"width 0", 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLut lut(4096);
        EXPECT_FALSE(lut.SetWindow(c.centre, c.width, false, false, true));
        EXPECT_EQ(lut.centre(), 2048);
        EXPECT_EQ(lut.width(), 4096);
    }
    CLut lut(4096);
    EXPECT_TRUE(lut.SetWindow(16383, 32767, false, false, false));
    EXPECT_TRUE(lut.SetWindow(-16384, 1, false, false, false));
}

TEST(Lut, SameWindowTwiceRecomputesOnlyWhenForced) {
    CLut lut(4096);
    // SetWindow returns true only when it recomputes: an unchanged window without force returns
    // false, while force or a change of inversion recomputes.
    EXPECT_TRUE(lut.SetWindow(100, 50, false, false, false));
    EXPECT_FALSE(lut.SetWindow(100, 50, false, false, false));
    EXPECT_TRUE(lut.SetWindow(100, 50, false, false, true));
    EXPECT_TRUE(lut.SetWindow(100, 50, true, false, false));
    // Force is what switches an unchanged window to signed mode.
    EXPECT_TRUE(lut.SetWindow(100, 50, true, true, true));
    // Index 2048 + 75 is the signed value 75, the lower bound of a window with centre 100 and
    // width 50, and the inverted ramp maps it to white.
    EXPECT_EQ(lut.table()[2048 + 100 - 25], 255);
}

TEST(Lut, TableHoldsComputeEntryForEveryIndex) {
    // Only centre, width, inversion and sign are used here; the index and grey fields stay 0. The
    // cases include a window lying entirely below the table and a signed, inverted window of width
    // 1.
    const EntryCase windows[] = {
        {"wide", 2048, 4096, false, false, 0, 0},
        {"narrow inverted", 100, 7, true, false, 0, 0},
        {"outside the table", -9000, 300, false, false, 0, 0},
        {"signed", -500, 3000, false, true, 0, 0},
        {"signed inverted width 1", 3, 1, true, true, 0, 0},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.name);
        CLut lut(4096);
        ASSERT_TRUE(lut.SetWindow(w.centre, w.width, w.inverted, w.isSigned, true));
        for (int i = 0; i < lut.entryCount(); ++i)
            ASSERT_EQ(lut.table()[static_cast<std::size_t>(i)], lut.ComputeEntry(i, 256, w.isSigned)) << i;
    }
}

// With a rescale the window is in rescaled units: stored value v stands for
// slope x v + intercept; signed tables read index i as the value i - entryCount / 2.
TEST(Lut, WindowsRescaledValues) {
    // With slope 2, stored 50 stands for 100, the centre. With intercept -1024, stored 1024 stands
    // for 0. A negative slope reverses the ramp, so stored 50 stands for -50, the top of the
    // window -100 ± 50. In the signed case, index 2048 is the value 0, which rescales to 100, the
    // centre.
    const struct {
        const char* name;
        CRescale rescale;
        bool isSigned;
        int centre, width;
        std::vector<std::pair<int, int>> indexAndGrey;
    } cases[] = {
        {"identity", {}, false, 100, 100, {{50, 0}, {100, 128}, {150, 255}}},
        {"slope 2", {2.0, 0.0}, false, 100, 100, {{25, 0}, {50, 128}, {75, 255}}},
        {"intercept -1024", {1.0, -1024.0}, false, 0, 400, {{824, 0}, {1024, 127}, {1224, 255}}},
        {"negative slope", {-1.0, 0.0}, false, -100, 100, {{50, 255}, {100, 128}, {150, 0}}},
        {"signed with intercept",
         {1.0, 100.0},
         true,
         100,
         100,
         {{2048 - 50, 0}, {2048, 128}, {2048 + 50, 255}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLut lut(4096);
        lut.SetRescale(c.rescale, c.isSigned);
        ASSERT_TRUE(lut.SetWindow(c.centre, c.width, false, c.isSigned, true));
        for (const auto& [index, grey] : c.indexAndGrey) {
            EXPECT_EQ(lut.table()[static_cast<std::size_t>(index)], grey) << index;
            EXPECT_EQ(lut.ComputeEntry(index, CLut::kLevels, c.isSigned), grey) << index;
        }
    }
}

} // namespace
