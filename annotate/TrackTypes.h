#pragma once
// What the view hands the annotation objects: the events of a tracking (the view
// feeds every mouse and key event to the active tracker until it reports finished or
// cancelled), and what drawing and tracking need from the cell.

#include <QFont>
#include <QSize>

#include "annotate/CCoordinateMapper.h"
#include "pixels/CImageData.h"
#include "pixels/CSampleFormat.h"

class QPainter;

enum class TrackEventKind { Press, Move, Release, DoubleClick, Key, CaptureLost };
enum class TrackButton { None, Left, Right, Middle };
enum class TrackKey { None, Escape, Delete, Enter, Other };

struct CTrackEvent {
    TrackEventKind kind = TrackEventKind::Move;
    CPoint pos;
    TrackButton button = TrackButton::None;
    TrackKey key = TrackKey::None;

    static CTrackEvent Press(int x, int y, TrackButton b = TrackButton::Left) {
        return {TrackEventKind::Press, {x, y}, b, TrackKey::None};
    }
    static CTrackEvent Move(int x, int y) {
        return {TrackEventKind::Move, {x, y}, TrackButton::None, TrackKey::None};
    }
    static CTrackEvent Release(int x, int y, TrackButton b = TrackButton::Left) {
        return {TrackEventKind::Release, {x, y}, b, TrackKey::None};
    }
    static CTrackEvent DoubleClick(int x, int y) {
        return {TrackEventKind::DoubleClick, {x, y}, TrackButton::Left, TrackKey::None};
    }
    static CTrackEvent Key(TrackKey k) { return {TrackEventKind::Key, {}, TrackButton::None, k}; }
    static CTrackEvent CaptureLost() {
        return {TrackEventKind::CaptureLost, {}, TrackButton::None, TrackKey::None};
    }
};

enum class TrackStatus { Tracking, Finished, Cancelled };

// Escape, Delete and the right button cancel every tracking.
inline bool IsCancelEvent(const CTrackEvent& e) {
    return (e.kind == TrackEventKind::Key && (e.key == TrackKey::Escape || e.key == TrackKey::Delete)) ||
           (e.kind == TrackEventKind::Press && e.button == TrackButton::Right);
}

// What tracking needs of the cell: the conversion, the annotation font (text notes
// are measured in it) and the cell size (an edit box grows only while it fits).
struct CTrackContext {
    const CCoordinateMapper& mapper;
    QFont font;
    QSize viewSize;
};

// The pixels a statistics region reads, in place: the image's samples row by row,
// their format, and the image size in pixels and millimetres.
struct CRegionImage {
    const CImageData* pixels = nullptr;
    CSampleFormat format;
    int columns = 0;
    int rows = 0;
    double physicalWidth = 0.0;
    double physicalHeight = 0.0;
};

// Drawing: the painter with the annotation pen, font and colour already chosen, the
// conversion, and the image when the view is the image view (statistics are computed
// only then).
struct CDrawContext {
    QPainter& painter;
    const CCoordinateMapper& mapper;
    const CRegionImage* image = nullptr;
};
