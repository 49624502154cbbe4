#pragma once
// The command line of pixra-render, in two forms:
//   pixra-render FILE OUT.(png|jpg|bmp) [--size WxH] [--window C,W] [--orientation N]
//                [--zoom F] [--mode 0|1|2] [--cap N] [--frame N]
//   pixra-render FILE|DIR... --out DIR [--format png|jpg|bmp] [--all-frames] [the options above]
// --out chooses the batch form; without it the command line is the one-file form.
// Options may also be written --name=value. Numbers are read the same in every locale.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include <QString>

#include "display/render/PictureFile.h"

struct CRenderWindow {
    int centre = 0;
    int width = 1;
};

struct CRenderOptions {
    static constexpr int kMaxSide = 8192; // a picture of at most 256 MB in memory

    QString input;  // the one-file form's file
    QString output; // the one-file form's picture
    PictureFormat format = PictureFormat::Png;
    std::vector<QString> inputs; // the batch form's files and folders
    QString outFolder;           // the batch form's output folder; empty in the one-file form
    bool allFrames = false;      // the batch form draws every frame of each file
    int width = 512;
    int height = 512;
    std::optional<CRenderWindow> window;
    std::optional<int> orientation; // 0 .. 7, set as the image's orientation
    std::optional<double> zoom;     // a factor on the zoom that fits the image to the cell
    int mode = 1;                   // 0 no overlay, 1 richest layout that fits, 2 capped
    std::optional<int> cap;         // highest level in mode 2 (2 when not given)
    int frame = 1;                  // the frame of a multi-frame file, from 1

    bool IsBatch() const { return !outFolder.isEmpty(); }
};

extern const char* const kRenderUsage;

// The options, or none with the reason in `error`.
std::optional<CRenderOptions> ParseRenderOptions(std::span<const char* const> args, std::string& error);
