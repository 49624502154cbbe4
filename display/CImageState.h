#pragma once
// Everything that decides how one image of a series looks: its pixel buffers, its
// grey-level table, its geometry, its place in patient space, and the bitmap a cell
// draws, built by a pipeline of three cached stages (working copy, zoomed region,
// bitmap), each rebuilt only when a change has made it stale.

#include <array>
#include <cstdint>
#include <string>

#include <optional>

#include "annotate/CClipManager.h"
#include "annotate/CTrackManager.h"
#include "dcm/FrameAttributes.h"
#include "display/UiServices.h"
#include "pixels/BuildBitmap.h"
#include "pixels/CDisplayGeometry.h"
#include "pixels/CImageDataSerializable.h"
#include "pixels/CImagePlane.h"
#include "pixels/CLut.h"
#include "pixels/CSampleFormat.h"
#include "pixels/CubicWeightCache.h"
#include "pixels/ReadPixels.h"

namespace dcm {
class CDicomImage;
}

// The aspects of a state, as masks for resetting and copying. The same values are
// used by every caller.
namespace StateMask {
inline constexpr int kLut = 1;
inline constexpr int kGeometry = 2;
inline constexpr int kFilter = 4;
inline constexpr int kOrientation = 8;
inline constexpr int kMeasurements = 16;
inline constexpr int kClip = 32;
inline constexpr int kAll = 63;
} // namespace StateMask

// The window an image starts with and gets back on reset.
struct CWindowSetting {
    int centre = CLut::kDefaultCentre;
    int width = CLut::kDefaultWidth;
    bool inverted = false;
    bool operator==(const CWindowSetting&) const = default;
};

// How often each stage of the pipeline ran.
struct CPipelineCounts {
    int working = 0;
    int zoomed = 0;
    int bitmap = 0;
    bool operator==(const CPipelineCounts&) const = default;
};

class CImageState {
public:
    static constexpr const char* kPixelDataError = "Error: reading pixel data!";

    // Builds the state of a loaded image. An image without Rows or Columns cannot be
    // shown: the image's exception passes to the caller. Every other
    // attribute a display can do without takes a default (pixel spacing 1\1, slice
    // thickness 0, position at the origin, rows along x and columns along y, unsigned,
    // Bits Stored from Bits Allocated or 16, and a window spanning the stored pixel
    // values). Pixel data that is missing or cannot be read whole is reported through
    // `ui` with "Error: reading pixel data!" and the image shows black.
    // `image` and `weights` must outlive the state.
    // `frame` (from 0) is the frame of a multi-frame image this state shows.
    // MONOCHROME1 starts inverted (after windowing, so the stored window keeps its
    // meaning); colour images keep three planes and window them alike; a modality
    // rescale puts the window in rescaled units.
    // `pixels`, when given, are the frame's samples read already (by the loader's
    // threads); else the state reads them.
    CImageState(const dcm::CDicomImage& image, UiServices& ui, CubicWeightCache& weights, int frame = 0,
                std::optional<CFramePixels> pixels = std::nullopt);
    CImageState(const CImageState&) = delete;
    CImageState& operator=(const CImageState&) = delete;

    // Runs the stages that are stale and answers the bitmap record.
    const CDisplayBitmap& GetBitmap();
    // Frees the working copy, the zoomed buffer and the bitmap of an image no cell
    // shows; the next GetBitmap builds them again.
    void ReleaseCaches();
    bool HoldsCaches() const { return m_workingValid || m_zoomedValid || m_bitmapValid; }

    // The table's window with this image's signed flag; true (and the bitmap stale)
    // when it changed.
    [[nodiscard]] bool SetWindow(int centre, int width, bool inverted);

    bool FitToCell(int cellWidth, int cellHeight);
    // The whole image as large as the cell holds it (Fit), and one image pixel to one
    // device pixel about the viewport's centre (Actual Pixels); true when it changed.
    bool FitWholeImage(int cellWidth, int cellHeight);
    bool ShowActualPixels(int cellWidth, int cellHeight);
    bool ZoomBy(double factor, int cellWidth, int cellHeight);
    bool Pan(int dx, int dy, int cellWidth, int cellHeight);
    // A zoom or pan drag from the viewport record it started with (CDisplayGeometry).
    bool ZoomFrom(const CViewportRecord& start, double factor, int cellWidth, int cellHeight);
    bool PanFrom(const CViewportRecord& start, int dx, int dy, int cellWidth, int cellHeight);
    bool ApplyOrientation(int operation, bool absolute);
    bool SetViewport(const CRect& rect, double zoom);
    bool CopyGeometryFrom(const CImageState& source);
    // Propagation that copies the cell size: takes the source's remembered cell size
    // and marks the zoomed buffer stale.
    void TakeCellSizeFrom(const CImageState& source);
    CPoint ImageToScreen(CDoublePoint mm) const { return m_geometry.ImageToScreen(mm); }
    CDoublePoint ScreenToImage(CPoint point) const { return m_geometry.ScreenToImage(point); }

    // A picture of another cell size drawn from this state (a saved picture): while the
    // scope lives the state may be fitted to that size; when it ends, the geometry, the
    // zoomed buffer and the bitmap are back as they were, so the cells that show the
    // state keep their zoom, pan and pixels and build nothing again.
    class CPictureScope {
    public:
        explicit CPictureScope(CImageState& state);
        ~CPictureScope();
        CPictureScope(const CPictureScope&) = delete;
        CPictureScope& operator=(const CPictureScope&) = delete;

    private:
        CImageState& m_state;
        CDisplayGeometry m_geometry;
        CImageDataSerializable m_zoomedPixels;
        std::array<CImageData, 3> m_zoomedColour;
        CPoint m_drawOffset;
        CDisplayBitmap m_bitmap;
        bool m_zoomedValid;
        bool m_bitmapValid;
    };

    // Brings the masked aspects back to what the file saved. After the geometry the
    // caller fits the image to its cell again.
    void ResetState(int mask);
    // Copies the masked aspects from another image of the series.
    void CopyStateFrom(const CImageState& source, int mask);
    // Whether saved measurements or a saved clip could not be read; clears both flags.
    [[nodiscard]] bool TakeUnreadableFlags();

    // The pixels the statistics regions read, in place.
    CRegionImage RegionImage() const;

    CTrackManager& tracks() { return m_tracks; }
    const CTrackManager& tracks() const { return m_tracks; }
    CClipManager& clips() { return m_clips; }
    const CClipManager& clips() const { return m_clips; }

    const dcm::CDicomImage& image() const { return m_image; }
    const CLut& lut() const { return m_lut; }
    const CDisplayGeometry& Geometry() const { return m_geometry; }
    const CWindowSetting& InitialWindow() const { return m_initialWindow; }
    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    const std::array<double, 2>& pixelSpacing() const { return m_pixelSpacing; }
    double physicalWidth() const { return m_physicalWidth; }
    double physicalHeight() const { return m_physicalHeight; }
    const std::string& zoomText() const { return m_geometry.zoomText(); }
    const std::string& speciesText() const { return m_speciesText; }
    const CImageDataSerializable& sourcePixels() const { return m_sourcePixels; }
    const CImageDataSerializable& zoomedPixels() const { return m_zoomedPixels; }
    CPoint DrawOffset() const { return m_drawOffset; }
    CSampleFormat SampleFormat() const { return m_format; }
    int frame() const { return m_frame; }
    // What the frame's functional groups say (all absent for a plain image).
    const dcm::CFrameAttributes& frameAttributes() const { return m_frameAttributes; }
    bool IsColour() const { return m_isColour; }
    // The red, green and blue planes of a colour image (empty for grey ones).
    const std::array<CImageData, 3>& colourPixels() const { return m_colourPixels; }
    bool IsSigned() const { return m_format.isSigned; }
    const CImagePlane& plane() const { return m_plane; }
    double sliceThickness() const { return m_sliceThickness; }
    bool tracksUnreadable() const { return m_tracksUnreadable; }
    bool clipsUnreadable() const { return m_clipsUnreadable; }
    const CPipelineCounts& PipelineCounts() const { return m_counts; }

private:
    void ReadSourcePixels(UiServices& ui, std::optional<CFramePixels> pixels);
    void ReadGeometryAttributes();
    CWindowSetting ReadInitialWindow() const;
    CWindowSetting ReadStoredWindow() const;
    CLut MakeInitialLut() const;
    CRescale Rescale() const;
    void Apply(const CGeometryChange& change);
    void LoadSavedTracks();
    void LoadSavedClip();

    const dcm::CDicomImage& m_image;
    CubicWeightCache& m_weights;
    int m_frame = 0;
    dcm::CFrameAttributes m_frameAttributes;
    bool m_isColour = false;
    int m_rows = 0;
    int m_columns = 0;
    CSampleFormat m_format;
    int m_entryCount = 0;
    std::array<double, 2> m_pixelSpacing{1.0, 1.0};
    double m_physicalWidth = 0.0;
    double m_physicalHeight = 0.0;
    std::string m_speciesText;
    CImagePlane m_plane;
    double m_sliceThickness = 10.0;

    CImageDataSerializable m_sourcePixels;
    CImageDataSerializable m_workingPixels;
    CImageDataSerializable m_zoomedPixels;
    // Colour images: the planes as read, and zoomed (the grey buffers above then hold
    // their luminance, for the measurements).
    std::array<CImageData, 3> m_colourPixels;
    std::array<CImageData, 3> m_zoomedColour;
    CPoint m_drawOffset;
    CDisplayBitmap m_bitmap;
    bool m_workingValid = false;
    bool m_zoomedValid = false;
    bool m_bitmapValid = false;
    CPipelineCounts m_counts;

    CDisplayGeometry m_geometry;
    CWindowSetting m_initialWindow;
    CLut m_lut{CLut::EntryCountFor(0)};
    CTrackManager m_tracks;
    bool m_tracksUnreadable = false;
    CClipManager m_clips;
    bool m_clipsUnreadable = false;
};
