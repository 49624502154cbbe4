#pragma once
// A buffer of 16-bit grey-level samples, row-major, with a table of row starts for
// constant-time row access. The samples are the stored words exactly as the file
// gives them: nothing is rescaled, masked or sign-extended here.
//
// A buffer may share read-only samples held elsewhere (the pixel data of a file in
// memory) instead of owning a copy; copies of it share them too, and the first write
// through a buffer gives it a copy of its own.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "dcm/LargeBuffers.h"

class CImageData {
public:
    CImageData() = default;
    CImageData(const CImageData& other);
    CImageData& operator=(const CImageData& other);
    CImageData(CImageData&& other) noexcept;
    CImageData& operator=(CImageData&& other) noexcept;
    ~CImageData() = default;

    // A maxValue of 0 keeps the stored one. The same size keeps the samples; another
    // size reallocates (new samples are 0). Negative sizes count as 0.
    void Resize(int width, int height, std::uint16_t maxValue = 0);
    void Fill(std::uint16_t value);
    void CopyFrom(const CImageData& other);
    // Shares `samples` (at least width x height words, row-major) read-only, kept alive
    // by `storage`. False, and nothing changed, when there are too few samples.
    [[nodiscard]] bool Share(int width, int height, std::uint16_t maxValue,
                             std::span<const std::uint16_t> samples, std::shared_ptr<const void> storage);
    bool IsShared() const { return m_storage != nullptr; }

    // Guarded access: a write outside the buffer is dropped, a read outside answers 0.
    std::uint16_t GetSample(int column, int row) const;
    void SetSample(int column, int row, std::uint16_t value);

    // Ceiling for values produced by resampling.
    std::uint16_t maxValue() const { return m_maxValue; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    std::span<const std::uint16_t> data() const { return {m_samples, SampleCount()}; }
    std::span<std::uint16_t> data() {
        Own();
        return m_data;
    }
    // Entry r points at the first sample of row r.
    std::span<const std::uint16_t* const> rowTable() const { return m_rowTable; }
    std::span<const std::uint16_t> Row(int row) const {
        return {m_rowTable[static_cast<std::size_t>(row)], static_cast<std::size_t>(m_width)};
    }
    std::span<std::uint16_t> Row(int row) {
        Own();
        return {m_data.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(m_width),
                static_cast<std::size_t>(m_width)};
    }
    bool IsEmpty() const { return m_width == 0 || m_height == 0; }

protected:
    void SetMaxValue(std::uint16_t maxValue) { m_maxValue = maxValue; }
    // Drops both arrays: the buffer becomes 0 x 0.
    void Release();

private:
    std::size_t SampleCount() const {
        return static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    }
    // Makes shared samples the buffer's own before a write.
    void Own();
    void RebuildRowTable();

    std::uint16_t m_maxValue = 0;
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint16_t, dcm::CLargeAllocator<std::uint16_t>> m_data;
    // The samples read: m_data's, or shared ones kept alive by m_storage.
    const std::uint16_t* m_samples = nullptr;
    std::shared_ptr<const void> m_storage;
    std::vector<const std::uint16_t*> m_rowTable;
};
