/*
 * Implements the sample buffer so that three members stay in step: m_samples points at the samples
 * read (m_data's own, or shared ones), m_storage keeps shared samples alive, and m_rowTable holds
 * a pointer to each row start inside m_samples. Each path that repoints m_samples or changes the
 * size rebuilds the row table; otherwise row reads would go through freed or stale pointers.
 * Writes go through Own, which first copies shared samples into m_data. Copying a shared buffer
 * shares the same storage again instead of copying the samples.
 */
#include "pixels/CImageData.h"

#include <algorithm>
#include <utility>

// Goes through CopyFrom, so a copy of a shared buffer shares too.
CImageData::CImageData(const CImageData& other) {
    CopyFrom(other);
}

CImageData& CImageData::operator=(const CImageData& other) {
    if (this != &other)
        CopyFrom(other);
    return *this;
}

// Moving a vector keeps its storage, so the moved row table still points into it.
CImageData::CImageData(CImageData&& other) noexcept
    : m_maxValue(other.m_maxValue), m_width(std::exchange(other.m_width, 0)),
      m_height(std::exchange(other.m_height, 0)), m_data(std::move(other.m_data)),
      m_samples(std::exchange(other.m_samples, nullptr)), m_storage(std::move(other.m_storage)),
      m_rowTable(std::move(other.m_rowTable)) {
    // A moved-from vector is valid but its contents are unspecified; clearing all three leaves the
    // source an empty 0 x 0 buffer that still keeps its maxValue.
    other.m_data.clear();
    other.m_storage.reset();
    other.m_rowTable.clear();
}

CImageData& CImageData::operator=(CImageData&& other) noexcept {
    if (this != &other) {
        m_maxValue = other.m_maxValue;
        m_width = std::exchange(other.m_width, 0);
        m_height = std::exchange(other.m_height, 0);
        m_data = std::move(other.m_data);
        m_samples = std::exchange(other.m_samples, nullptr);
        m_storage = std::move(other.m_storage);
        m_rowTable = std::move(other.m_rowTable);
        other.m_data.clear();
        other.m_storage.reset();
        other.m_rowTable.clear();
    }
    return *this;
}

// Example: Resize(-3, 4) gives a 0 x 4 buffer, which IsEmpty reports as empty.
void CImageData::Resize(int width, int height, std::uint16_t maxValue) {
    if (maxValue != 0)
        m_maxValue = maxValue;
    width = std::max(width, 0);
    height = std::max(height, 0);
    // When the size is the same, only maxValue may change: the samples stay, and a shared buffer
    // stays shared.
    if (width == m_width && height == m_height)
        return;
    m_width = width;
    m_height = height;
    m_storage.reset();
    // assign may reallocate, so m_samples and the row table must be refreshed after it.
    m_data.assign(SampleCount(), 0);
    m_samples = m_data.data();
    RebuildRowTable();
}

void CImageData::Fill(std::uint16_t value) {
    if (m_storage) {
        // Nothing of the shared samples survives a fill: no need to copy them first.
        m_storage.reset();
        m_data.assign(SampleCount(), value);
        m_samples = m_data.data();
        RebuildRowTable();
        return;
    }
    // Owned samples are filled in place without reallocating, so the row table stays valid.
    std::fill(m_data.begin(), m_data.end(), value);
}

void CImageData::CopyFrom(const CImageData& other) {
    if (this == &other)
        return;
    if (other.m_storage) {
        // Set directly because Share would skip a maxValue of 0 and keep the old one.
        m_maxValue = other.m_maxValue;
        (void)Share(other.m_width, other.m_height, other.m_maxValue, other.data(), other.m_storage);
        return;
    }
    // Resize may leave this buffer shared at the same size; Own gives it m_data before the copy
    // writes into it.
    Resize(other.m_width, other.m_height, other.m_maxValue);
    Own();
    std::copy(other.m_data.begin(), other.m_data.end(), m_data.begin());
}

bool CImageData::Share(int width, int height, std::uint16_t maxValue, std::span<const std::uint16_t> samples,
                       std::shared_ptr<const void> storage) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    // Multiplied as size_t: 50000 x 50000 is 2.5e9 samples, more than an int holds.
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Checked before any member changes, so false leaves the buffer as it was.
    if (samples.size() < count)
        return false;
    if (maxValue != 0)
        m_maxValue = maxValue;
    m_width = width;
    m_height = height;
    m_data.clear();
    // The owned words are released, since reads now come from the shared samples.
    m_data.shrink_to_fit();
    m_storage = std::move(storage);
    m_samples = samples.data();
    RebuildRowTable();
    return true;
}

void CImageData::Own() {
    if (!m_storage)
        return;
    // Copies exactly width x height words; any further shared words are not taken.
    m_data.assign(m_samples, m_samples + SampleCount());
    m_storage.reset();
    m_samples = m_data.data();
    RebuildRowTable();
}

std::uint16_t CImageData::GetSample(int column, int row) const {
    if (column < 0 || row < 0 || column >= m_width || row >= m_height)
        return 0;
    return m_rowTable[static_cast<std::size_t>(row)][column];
}

void CImageData::SetSample(int column, int row, std::uint16_t value) {
    if (column < 0 || row < 0 || column >= m_width || row >= m_height)
        return;
    // After Own, m_samples is m_data's storage, so writing to m_data directly is seen by reads
    // through the row table.
    Own();
    m_data[static_cast<std::size_t>(row) * static_cast<std::size_t>(m_width) +
           static_cast<std::size_t>(column)] = value;
}

void CImageData::Release() {
    m_width = 0;
    m_height = 0;
    m_data.clear();
    m_data.shrink_to_fit();
    m_samples = nullptr;
    m_storage.reset();
    m_rowTable.clear();
    m_rowTable.shrink_to_fit();
}

// Entry r is m_samples + r x width: with width 512, row 3 starts 1536 words in.
void CImageData::RebuildRowTable() {
    m_rowTable.resize(static_cast<std::size_t>(m_height));
    for (int r = 0; r < m_height; ++r)
        m_rowTable[static_cast<std::size_t>(r)] =
            m_samples + static_cast<std::size_t>(r) * static_cast<std::size_t>(m_width);
}
