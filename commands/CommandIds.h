#pragma once
// The numeric command ids of the viewer. Every menu item, tool bar button, accelerator
// and context-menu entry carries one of these; the command router (CCommandRouter.h)
// makes one QAction per id and offers each command to its handlers.

#include <array>

enum class CommandId : int {
    // Framework commands of the main window and the file menu.
    FileNew = 57600,
    FileOpen = 57601,
    FileClose = 57602,
    FileSave = 57603,
    EditCopy = 57634,
    EditCut = 57635,
    EditPaste = 57637,
    EditUndo = 57643,
    WindowCascade = 57650,
    WindowAutoArrange = 57652,
    AppAbout = 57664,
    AppExit = 57665,
    NextPane = 57680,
    PrevPane = 57681,
    ViewToolbar = 59392,
    ViewStatusBar = 59393,
    ViewWorkspace = 32771,

    // Mouse modes of the image view.
    ModeZoom = 32772,
    ModePan = 32773,
    ModeLut = 32774,

    // Browsing and series (the series window).
    BrowseFirst = 32776,
    BrowseNext = 32777,
    BrowsePrevious = 32778,
    BrowseLast = 32779,
    NextSeries = 32783,
    PreviousSeries = 32785,
    ViewScoutBar = 32794,
    Layout1x1 = 32795,
    Layout2x2 = 32796,
    LayoutCustom = 32797,

    // Orientation (tool bar drop-down 32798, menu 168).
    Rotation = 32798,
    Mirror = 32799,
    Flip = 32800,
    Rotate90Left = 32802,
    Rotate180 = 32804,
    Rotate90Right = 32806,
    ResetRotation = 32807,

    // Clip (tool bar drop-down 32808, menu 166).
    Clip = 32808,
    ModeClipRectangle = 32809,
    ModeClipCircle = 32810,
    ModeClipManual = 32811,
    ResetClip = 32813,

    // Measurements and statistics (drop-downs 32830 and 32831, menus 169 and 171).
    ModeDistance = 32815,
    ModeAngle = 32816,
    ModeText = 32817,
    ModeArrow = 32818,
    ResetMeasure = 32819,
    DeleteMeasure = 32820,
    ModeStatisticOval = 32822,
    ModeStatisticRectangle = 32823,
    ModeStatisticManual = 32824,
    DuplicateStatistic = 32825,
    Properties = 32829,
    Measure = 32830,
    Statistic = 32831,

    // Resets (drop-down 32832, menu 173).
    ResetAll = 32832,
    ResetLut = 32836,
    ResetZoomPan = 32837,

    DicomInfo = 32842,
    SaveAs = 32843,
    OrderBySlice = 32844,
    OrderByEcho = 32845,

    // Sources of the study browser: a disc, a DICOMDIR, any folder.
    FileOpenSource = 32850,

    // Habits from other viewers: inversion and the window presets' drop-down.
    Invert = 32870,
    WindowPresets = 32871,
    ViewFit = 32872,
    ViewActualPixels = 32873,
    ViewFullScreen = 32874,
    // Series windows that follow the active one, and the active image's plane on the others.
    LinkSeries = 32875,
    ReferenceLines = 32876,
};

// Every id, in numeric order: the router makes one action for each.
inline constexpr std::array kAllCommandIds = {
    CommandId::ViewWorkspace,
    CommandId::ModeZoom,
    CommandId::ModePan,
    CommandId::ModeLut,
    CommandId::BrowseFirst,
    CommandId::BrowseNext,
    CommandId::BrowsePrevious,
    CommandId::BrowseLast,
    CommandId::NextSeries,
    CommandId::PreviousSeries,
    CommandId::ViewScoutBar,
    CommandId::Layout1x1,
    CommandId::Layout2x2,
    CommandId::LayoutCustom,
    CommandId::Rotation,
    CommandId::Mirror,
    CommandId::Flip,
    CommandId::Rotate90Left,
    CommandId::Rotate180,
    CommandId::Rotate90Right,
    CommandId::ResetRotation,
    CommandId::Clip,
    CommandId::ModeClipRectangle,
    CommandId::ModeClipCircle,
    CommandId::ModeClipManual,
    CommandId::ResetClip,
    CommandId::ModeDistance,
    CommandId::ModeAngle,
    CommandId::ModeText,
    CommandId::ModeArrow,
    CommandId::ResetMeasure,
    CommandId::DeleteMeasure,
    CommandId::ModeStatisticOval,
    CommandId::ModeStatisticRectangle,
    CommandId::ModeStatisticManual,
    CommandId::DuplicateStatistic,
    CommandId::Properties,
    CommandId::Measure,
    CommandId::Statistic,
    CommandId::ResetAll,
    CommandId::ResetLut,
    CommandId::ResetZoomPan,
    CommandId::DicomInfo,
    CommandId::SaveAs,
    CommandId::OrderBySlice,
    CommandId::OrderByEcho,
    CommandId::FileOpenSource,
    CommandId::Invert,
    CommandId::WindowPresets,
    CommandId::ViewFit,
    CommandId::ViewActualPixels,
    CommandId::ViewFullScreen,
    CommandId::LinkSeries,
    CommandId::ReferenceLines,
    CommandId::FileNew,
    CommandId::FileOpen,
    CommandId::FileClose,
    CommandId::FileSave,
    CommandId::EditCopy,
    CommandId::EditCut,
    CommandId::EditPaste,
    CommandId::EditUndo,
    CommandId::WindowCascade,
    CommandId::WindowAutoArrange,
    CommandId::AppAbout,
    CommandId::AppExit,
    CommandId::NextPane,
    CommandId::PrevPane,
    CommandId::ViewToolbar,
    CommandId::ViewStatusBar,
};

constexpr int ToInt(CommandId id) {
    return static_cast<int>(id);
}
