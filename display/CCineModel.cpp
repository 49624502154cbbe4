/*
 * Reads the frame rate an image asks for from up to three attributes, keeps a whole rate within 1
 * .. 60, steps images in a loop and schedules frames. Each FrameShown call records when a frame
 * appeared, trims that record to about the last second and returns the delay until the next due
 * time. ReachedRate derives the rate actually shown from the same record.
 */
#include "display/CCineModel.h"

#include <algorithm>
#include <cmath>

#include "dcm/image.h"
#include "dcm/tags.h"

namespace {

constexpr std::uint32_t kRecommendedDisplayFrameRate = dcm::MakeTag(0x0008, 0x2144);
constexpr std::uint32_t kCineRate = dcm::MakeTag(0x0018, 0x0040);
constexpr std::uint32_t kFrameTime = dcm::MakeTag(0x0018, 0x1063);

// Answers the first value of an integer-string element only when it is above zero; a missing
// element, one of another type, an empty one or a value of 0 or below gives none, so the caller
// tries its next source.
std::optional<double> FirstInteger(const dcm::CDicomImage& image, std::uint32_t tag) {
    const auto* element = dynamic_cast<const dcm::CDicomTag_IS*>(image.FindTag(tag));
    if (!element || element->Values().empty() || element->Values().front() <= 0)
        return std::nullopt;
    return element->Values().front();
}

} // namespace

std::optional<double> CCineModel::RateOfImage(const dcm::CDicomImage& image) {
    if (const auto rate = FirstInteger(image, kRecommendedDisplayFrameRate))
        return rate;
    if (const auto rate = FirstInteger(image, kCineRate))
        return rate;
    // Frame Time is in milliseconds: 40 ms gives 1000 / 40 = 25 images per second.
    const auto* frameTime = dynamic_cast<const dcm::CDicomTag_DS*>(image.FindTag(kFrameTime));
    if (frameTime && !frameTime->Values().empty() && frameTime->Values().front() > 0)
        return 1000.0 / frameTime->Values().front();
    return std::nullopt;
}

// A non-finite rate becomes 0 and a finite one is held to 0 .. 1000 before rounding, so the int
// conversion cannot overflow; the result is then clamped to the rate limits, e.g. 24.6 gives 25
// and 0 gives 1.
CCineModel::CCineModel(double rate)
    : m_rate(std::clamp(static_cast<int>(std::lround(std::isfinite(rate) ? std::clamp(rate, 0.0, 1e3) : 0.0)),
                        kMinRate, kMaxRate)) {}

void CCineModel::Faster() {
    m_rate = std::min(m_rate + 1, kMaxRate);
}

void CCineModel::Slower() {
    m_rate = std::max(m_rate - 1, kMinRate);
}

int CCineModel::Next(int index, int count) {
    if (count <= 0)
        return 0;
    return index + 1 < count ? index + 1 : 0;
}

int CCineModel::FrameShown(double now) {
    m_shown.push_back(now);
    // The last second of images, and the one before it, so that the span is a second.
    while (m_shown.size() > 2 && m_shown[1] <= now - 1.0)
        m_shown.pop_front();
    // Example: with m_due 5.0 at 10 per second and now 5.03, due becomes 5.1 and the answer is 70
    // ms; at now 5.2 the value 5.1 has passed, so due becomes 5.3 and the answer is 100 ms.
    const double interval = 1.0 / m_rate;
    // The next image is due one interval after this one was due; a late image moves the
    // schedule on instead of making up for it.
    const double due = m_due && *m_due + interval > now ? *m_due + interval : now + interval;
    m_due = due;
    return static_cast<int>(std::lround(std::max(0.0, due - now) * 1000.0));
}

int CCineModel::ReachedRate() const {
    // A span under 0.9 s is too short to measure, so the set rate stands; 11 times over 1.0 s give
    // 10 intervals, i.e. 10 per second, never above the set rate.
    if (m_shown.size() < 2 || m_shown.back() - m_shown.front() < 0.9)
        return m_rate;
    return std::min(m_rate, static_cast<int>(std::lround(static_cast<double>(m_shown.size() - 1) /
                                                         (m_shown.back() - m_shown.front()))));
}
