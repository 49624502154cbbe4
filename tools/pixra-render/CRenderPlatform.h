#pragma once
// The platform pixra-render draws on when none is chosen: no display, no windows, and a
// font database that holds only the faces the program adds (the overlay's DejaVu files).
// The system font configuration is never read, which spares a program that draws one
// picture most of its start-up; the offscreen platform would read it whole.
//
// The plugin is compiled into the program; main.cpp imports it with
// Q_IMPORT_PLUGIN(CRenderPlatformPlugin).

// The platform's name, as QT_QPA_PLATFORM takes it.
inline constexpr const char* kRenderPlatform = "pixra-render";
