#pragma once
// The application's texts, by their string-table id where they have one, each used
// exactly as it stands here (UTF-8, like every text of the program).

namespace strings {

inline constexpr int kInitFailedId = 100;
inline constexpr const char* kInitFailed = "Pixra could not initialise its components.";

inline constexpr int kWorkspaceId = 131;
inline constexpr const char* kWorkspace = "Workspace";

// The medical-use disclaimer, shown once per start before the main window shows.
inline constexpr int kDisclaimerId = 134;
inline constexpr const char* kDisclaimer =
    "Warning: The Pixra is not intended to replace the skill and judgement of a qualified medical "
    "practitioner and must be used in conformity to the contents of the user manual included herewith. "
    "The user manual of Pixra is shown by User Manual in the Help menu, and is the file MANUAL.MD in "
    "the VIEWER folder of this medium.";

inline constexpr int kNoDictionaryId = 140;
inline constexpr const char* kNoDictionary = "Error: cannot open dicom dictionary.";

inline constexpr int kUnsupportedGraphicsId = 201;
inline constexpr const char* kUnsupportedGraphics =
    "Some graphic elements saved in the series are not supported by Pixra and will not be shown.";

// The framework's own texts.
inline constexpr const char* kFailedToOpen = "Failed to open document.";
inline constexpr const char* kMemoryError = "Memory allocation error";
inline constexpr const char* kIdleMessage = "Ready";

// The application title, the About box and the user manual.
inline constexpr const char* kAppTitle = "Pixra";
inline constexpr const char* kAboutCaption = "About Pixra";
inline constexpr const char* kAboutNotice =
    "Pixra, a viewer of MR images on CD and DVD. Copyright (C) Orvane.";
inline constexpr const char* kManualTitle = "Pixra User Manual";
// Where the medium carries the manual, beside the program and the index.
inline constexpr const char* kManualFileName = "MANUAL.MD";

} // namespace strings
