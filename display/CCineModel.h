#pragma once
// Cine play of a series in one cell, without the widget or a timer: the rate the images
// ask for, the next image (looping), when the next image is due, and the rate the
// display actually reaches. The cell shows an image, tells the model, and arms a
// single-shot timer for the delay the model gives: a frame is never queued behind
// another, so a slow paint lowers the rate reached, not the cell's answer to input.

#include <deque>
#include <optional>

namespace dcm {
class CDicomImage;
}

class CCineModel final {
public:
    static constexpr int kMinRate = 1;
    static constexpr int kMaxRate = 60;
    static constexpr int kDefaultRate = 10;

    // Recommended Display Frame Rate (0008,2144), else Cine Rate (0018,0040), else
    // 1000 / Frame Time (0018,1063) in milliseconds; none when the image gives none.
    static std::optional<double> RateOfImage(const dcm::CDicomImage& image);

    // Starts at `rate` images per second (clamped to 1 .. 60, rounded).
    explicit CCineModel(double rate = kDefaultRate);

    int Rate() const { return m_rate; }
    // + and -: one image per second more or less, within 1 .. 60.
    void Faster();
    void Slower();

    // The image after `index` in a series of `count`, the first after the last.
    static int Next(int index, int count);

    // An image was shown at `now` (seconds, steady clock), its paint taking until then;
    // answers the delay until the next one is due, in milliseconds (0 when late).
    int FrameShown(double now);
    // The images shown per second over the last second, never above the rate set; the
    // rate set until a second of frames was seen.
    int ReachedRate() const;

private:
    int m_rate;
    std::optional<double> m_due;
    std::deque<double> m_shown;
};
