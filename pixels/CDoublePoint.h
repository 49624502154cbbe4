#pragma once
// A point with double coordinates: millimetres of the image plane wherever the
// annotations use it (x along the rows, y along the columns).

struct CDoublePoint {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const CDoublePoint&) const = default;
};

// Two corners, first and second, kept as given (not normalised).
struct CDoubleRect {
    CDoublePoint first;
    CDoublePoint second;
    bool operator==(const CDoubleRect&) const = default;
};
