/*
 * Checks the orientation helpers, where a code from 0 to 7 names one of eight rotations and
 * mirrorings of a width x height picture. ToDisplay maps a source pixel to its displayed position
 * and FromDisplay maps it back; odd codes swap the displayed width and height. Compose applies a
 * command to the current code, and commands are themselves codes: applied to code 0, each command
 * yields its own value.
 */
#include <gtest/gtest.h>

#include "pixels/Orientation.h"

namespace {

using orientation::Compose;
using orientation::FromDisplay;
using orientation::ToDisplay;

TEST(Orientation, ForwardMapsTheCornersOfAWideViewport) {
    // A 4 x 2 viewport; the corner (1, 0) lands where each code puts it.
    const int w = 4, h = 2;
    const CPoint p{1, 0};
    // Odd codes show the 4 x 2 picture as 2 x 4, so their results stay within 2 columns and 4
    // rows.
    const CPoint expected[8] = {{1, 0}, {1, 1}, {2, 1}, {0, 2}, {2, 0}, {0, 1}, {1, 1}, {1, 2}};
    for (int code = 0; code < 8; ++code)
        EXPECT_EQ(ToDisplay(code, p, w, h), expected[code]) << "code " << code;
}

TEST(Orientation, InverseUndoesForwardEverywhere) {
    const int w = 5, h = 3;
    for (int code = 0; code < 8; ++code) {
        // Odd codes swap the displayed sides, so each shown position is checked against the
        // swapped bounds before it is mapped back.
        const int displayedW = code % 2 ? h : w;
        const int displayedH = code % 2 ? w : h;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const CPoint shown = ToDisplay(code, {x, y}, w, h);
                EXPECT_GE(shown.x, 0);
                EXPECT_LT(shown.x, displayedW);
                EXPECT_GE(shown.y, 0);
                EXPECT_LT(shown.y, displayedH);
                EXPECT_EQ(FromDisplay(code, shown, w, h), (CPoint{x, y})) << "code " << code;
            }
        }
    }
}

TEST(Orientation, ComposesCommandsAsTheTableSays) {
    // Rows: current code; columns: rotate right, rotate 180, rotate left, mirror, flip.
    const int operations[5] = {1, 2, 3, 4, 6};
    // Row 0 shows that each command applied to code 0 yields the command itself; the other rows
    // pin down how commands stack on an existing orientation.
    const int table[8][5] = {
        {1, 2, 3, 4, 6}, {2, 3, 0, 5, 7}, {3, 0, 1, 6, 4}, {0, 1, 2, 7, 5},
        {7, 6, 5, 0, 2}, {4, 7, 6, 1, 3}, {5, 4, 7, 2, 0}, {6, 5, 4, 3, 1},
    };
    for (int current = 0; current < 8; ++current)
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(Compose(current, operations[i]), table[current][i])
                << "current " << current << " operation " << operations[i];
}

TEST(Orientation, CommandSequencesReturnWhereTheyShould) {
    int code = 0;
    for (int i = 0; i < 4; ++i)
        code = Compose(code, orientation::kRotateRight);
    EXPECT_EQ(code, 0);
    // Mirror then flip equals rotate 180, and rotate right then mirror gives code 5 (row 1 of the
    // table above), which must equal kTranspose.
    EXPECT_EQ(Compose(Compose(0, orientation::kMirror), orientation::kFlip), orientation::kRotate180);
    EXPECT_EQ(Compose(Compose(0, orientation::kRotateRight), orientation::kMirror), orientation::kTranspose);
}

TEST(Orientation, MirrorActsOnThePictureAsDisplayed) {
    // After rotating, mirroring must swap the displayed picture's left and right.
    const int w = 4, h = 2;
    const int rotated = Compose(0, orientation::kRotateRight);
    const int mirrored = Compose(rotated, orientation::kMirror);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const CPoint before = ToDisplay(rotated, {x, y}, w, h);
            const CPoint after = ToDisplay(mirrored, {x, y}, w, h);
            // After a right rotation the displayed picture is h wide, so mirroring sends displayed
            // x to h - 1 - x and keeps y.
            EXPECT_EQ(after, (CPoint{h - 1 - before.x, before.y}));
        }
    }
}

} // namespace
