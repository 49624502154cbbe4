/*
 * Builds and keeps the display state of one image frame. The constructor takes or reads the
 * pixels, then derives the sample format, the geometry, the plane in patient space, the initial
 * window and table, and it loads saved measurements and the saved clip. GetBitmap runs three
 * cached stages in order (working copy, region resampled for viewport and zoom, bitmap through the
 * table), and each stage that runs marks the later ones stale. Every geometry operation goes
 * through Apply, which maps a reported change to the stage it invalidates. CPictureScope moves the
 * zoomed buffers and bitmap aside and puts them back when it ends.
 */
#include "display/CImageState.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "annotate/archive/ArchiveText.h"
#include "dcm/CDicomException.h"
#include "dcm/CDicomImage.h"
#include "dcm/CDicomTextTags.h"
#include "dcm/Tag.h"
#include "pixels/ReadPixels.h"
#include "pixels/Resample.h"
#include "pixels/Rounding.h"

namespace {

// The display can do without these attributes: a missing (or unusable) one takes the
// value a plain image would have.
template <class Value, class Read> Value OrDefault(Read read, Value fallback) {
    // Only the library's own exception is caught; anything else thrown by `read` passes to the
    // caller.
    try {
        return read();
    } catch (const dcm::CDicomException&) {
        return fallback;
    }
}

std::array<double, 2> SpacingOf(const dcm::CDicomImage& image) {
    const auto spacing = OrDefault([&] { return image.GetPixelSpacing(); }, std::array<double, 2>{1.0, 1.0});
    // A spacing of 0 or below would divide millimetres by nothing.
    const auto usable = [](double v) { return std::isfinite(v) && v > 0.0; };
    // A bad value on either side resets both sides to 1\1, not just the bad one.
    if (!usable(spacing[0]) || !usable(spacing[1]))
        return {1.0, 1.0};
    return spacing;
}

// The scanner's inversion flag: a boolean, or a 16-bit integer that is not 0.
bool InversionOf(const dcm::CDicomImage& image) {
    const auto value = image.GetPrivateValue("Window_Inversion");
    if (!value)
        return false;
    // Any other value type counts as not inverted.
    if (value->type == dcm::VT_BOOL || value->type == dcm::VT_I2)
        return value->DataInt16() != 0;
    return false;
}

std::optional<double> DecimalOf(const dcm::CDicomImage& image, std::uint32_t tag) {
    const auto* element = dynamic_cast<const dcm::CDicomTag_DS*>(image.FindTag(tag));
    // A non-finite first value counts as absent, so the rescale keeps its default for it.
    if (!element || element->Values().empty() || !std::isfinite(element->Values().front()))
        return std::nullopt;
    return element->Values().front();
}

// Rescale Slope and Intercept; a missing or zero slope is 1.
CRescale RescaleOf(const dcm::CDicomImage& image) {
    CRescale rescale;
    if (const auto slope = DecimalOf(image, dcm::MakeTag(0x0028, 0x1053)); slope && *slope != 0.0)
        rescale.slope = *slope;
    if (const auto intercept = DecimalOf(image, dcm::MakeTag(0x0028, 0x1052)))
        rescale.intercept = *intercept;
    return rescale;
}

// A luminance plane of three colour planes.
void LuminanceOf(const std::array<CImageData, 3>& rgb, CImageData& grey) {
    // The grey plane takes the size and maximum of the red plane; the green and blue planes must
    // hold at least as many samples.
    grey.Resize(rgb[0].width(), rgb[0].height(), rgb[0].maxValue());
    const auto r = rgb[0].data();
    const auto g = rgb[1].data();
    const auto b = rgb[2].data();
    const auto out = grey.data();
    // The weights sum to 1000 and adding 500 rounds to nearest: r=200, g=100, b=50 gives
    // (59800+58700+5700+500)/1000 = 124.
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::uint16_t>((299 * r[i] + 587 * g[i] + 114 * b[i] + 500) / 1000);
}

} // namespace

// The frame attributes are read in the initialiser list because ReadGeometryAttributes,
// ReadStoredWindow and Rescale all consult them.
CImageState::CImageState(const dcm::CDicomImage& image, UiServices& ui, CubicWeightCache& weights, int frame,
                         std::optional<CFramePixels> pixels)
    : m_image(image), m_weights(weights), m_frame(frame),
      m_frameAttributes(dcm::ReadFrameAttributes(image, frame)) {
    m_columns = image.GetColumns();
    m_rows = image.GetRows();
    m_isColour = IsColourImage(image);
    // The colour flag must be known to choose the planes, and the pixels must be in place before
    // ReadStoredWindow can derive a window from them.
    ReadSourcePixels(ui, std::move(pixels));

    // Only grey images can be signed; colour samples are always unsigned here.
    const bool isSigned = !m_isColour && OrDefault([&] { return image.GetPixelRepresentation(); }, 0) == 1;
    const bool palette = m_isColour && OrDefault([&] { return image.GetPhotometricInterpretation(); },
                                                 std::string()) == "PALETTE COLOR";
    // Colour samples are windowed as at most 8 bits and palette ones always as 8; grey images keep
    // their Bits Stored, which also sets the table's entry count.
    const int bitsStored = m_isColour ? std::min(palette ? 8 : BitsStoredOf(image), 8) : BitsStoredOf(image);
    m_format = CSampleFormat::Make(isSigned, bitsStored);
    m_entryCount = CLut::EntryCountFor(bitsStored);

    // The spacing must be read before m_geometry is built from it.
    ReadGeometryAttributes();
    m_speciesText = image.GetPatientVetSpecies();
    m_geometry = CDisplayGeometry(m_columns, m_rows, m_pixelSpacing, image.GetZoom());

    m_initialWindow = ReadInitialWindow();
    m_lut = MakeInitialLut();
    LoadSavedTracks();
    LoadSavedClip();
    // Every stage starts stale, so the first GetBitmap builds all three.
    m_workingValid = m_zoomedValid = m_bitmapValid = false;
}

void CImageState::ReadSourcePixels(UiServices& ui, std::optional<CFramePixels> pixels) {
    // Nothing was handed in, so this state reads the frame itself.
    if (!pixels)
        pixels = ReadFramePixels(m_image, m_frame);
    // Missing, short or unreadable pixel data is shown as black and reported.
    const bool read = pixels->read;
    if (read && m_isColour) {
        m_colourPixels = std::move(pixels->colour);
        // A colour image's grey source is its luminance, computed after the planes are moved in.
        LuminanceOf(m_colourPixels, m_sourcePixels);
    } else if (read) {
        // Only the CImageData part of the source is assigned; after a failed read the source stays
        // empty and shows black.
        static_cast<CImageData&>(m_sourcePixels) = std::move(pixels->grey);
    }
    if (!read)
        ui.ShowMessage(kPixelDataError, MessageIcon::Error, MessageButtons::Ok);
}

void CImageState::ReadGeometryAttributes() {
    // A frame's functional groups come before the top level.
    const dcm::CFrameAttributes& frame = m_frameAttributes;
    m_pixelSpacing = SpacingOf(m_image);
    // The frame's spacing wins only when both values are above 0; otherwise the checked top-level
    // spacing stays.
    if (frame.spacing && (*frame.spacing)[0] > 0.0 && (*frame.spacing)[1] > 0.0)
        m_pixelSpacing = *frame.spacing;
    m_sliceThickness =
        frame.sliceThickness.value_or(OrDefault([&] { return m_image.GetSliceThickness(); }, 0.0));
    // Each direction is normalised before the plane is built from it.
    const auto orientation = frame.orientation.value_or(OrDefault(
        [&] { return m_image.GetImageOrientation(); }, std::array<double, 6>{1.0, 0.0, 0.0, 0.0, 1.0, 0.0}));
    const auto position = frame.position.value_or(
        OrDefault([&] { return m_image.GetImagePosition(); }, std::array<double, 3>{}));
    // Physical size in millimetres: 512 columns at 0.5 mm give 256 mm.
    m_physicalWidth = m_columns * m_pixelSpacing[0];
    m_physicalHeight = m_rows * m_pixelSpacing[1];
    m_plane = CImagePlane({position[0], position[1], position[2]},
                          CImagePlane::NormaliseDirection({orientation[0], orientation[1], orientation[2]}),
                          CImagePlane::NormaliseDirection({orientation[3], orientation[4], orientation[5]}),
                          m_physicalWidth, m_physicalHeight);
}

CWindowSetting CImageState::ReadInitialWindow() const {
    // MONOCHROME1 shows low values bright: the window's ramp is turned over after
    // windowing, on top of the scanner's own inversion flag.
    const bool monochrome1 =
        OrDefault([&] { return m_image.GetPhotometricInterpretation(); }, std::string()) == "MONOCHROME1";
    CWindowSetting setting = ReadStoredWindow();
    // The flags combine as exclusive or: a MONOCHROME1 image whose stored window is already
    // inverted ends up not inverted.
    setting.inverted = setting.inverted != monochrome1;
    return setting;
}

CWindowSetting CImageState::ReadStoredWindow() const {
    // The frame's own window is used only when both centre and width are present.
    if (m_frameAttributes.windowCenter && m_frameAttributes.windowWidth)
        return {TruncToInt(*m_frameAttributes.windowCenter), TruncToInt(*m_frameAttributes.windowWidth),
                InversionOf(m_image)};
    try {
        // When GetWindow throws the library's exception, the window is derived below instead.
        const dcm::CWindow window = m_image.GetWindow();
        return {TruncToInt(window.center), TruncToInt(window.width), window.inverted};
    } catch (const dcm::CDicomException&) {
    }
    // A colour image without a window shows its samples as they are: with this table's
    // ramp, centre 128 and width 256 map 8-bit values onto themselves.
    if (m_isColour) {
        // For colour, bitsStored is at most 8 here, so the range is at most 256.
        const int range = 1 << m_format.bitsStored;
        return {range / 2, range, InversionOf(m_image)};
    }
    // Without a stored window the image shows its whole stored range.
    const auto samples = m_sourcePixels.data();
    // No samples (unreadable pixel data) give the table's default window.
    if (samples.empty())
        return {CLut::kDefaultCentre, CLut::kDefaultWidth, InversionOf(m_image)};
    int low = std::numeric_limits<int>::max();
    int high = std::numeric_limits<int>::min();
    // Samples are decoded first so that a signed image's extremes are true values.
    for (std::uint16_t s : samples) {
        const int v = m_format.Decode(s);
        low = std::min(low, v);
        high = std::max(high, v);
    }
    const CRescale rescale = Rescale();
    // With a rescale the window is in rescaled units, and a negative slope swaps the ends, hence
    // min and max. Stored 0 .. 4095 with slope 1 and intercept -1024 give -1024 .. 3071, a centre
    // from 1023.5 and a width of 4095 + 1 = 4096; the max with 1 keeps a uniform image's width at
    // least 1.
    if (!rescale.IsIdentity()) {
        const double a = rescale.Apply(low);
        const double b = rescale.Apply(high);
        const double lowValue = std::min(a, b);
        const double highValue = std::max(a, b);
        return {TruncToInt((lowValue + highValue) / 2.0),
                std::max(1, TruncToInt(highValue - lowValue + std::abs(rescale.slope))),
                InversionOf(m_image)};
    }
    // Samples 100 .. 300 give centre 200 and width 201, so both extremes fall inside the window.
    return {TruncToInt((static_cast<double>(low) + high) / 2.0), high - low + 1, InversionOf(m_image)};
}

CLut CImageState::MakeInitialLut() const {
    // The rescale is set before the window so the window applies in rescaled units; colour tables
    // never get one.
    CLut lut(m_entryCount);
    if (!m_isColour) {
        const CRescale rescale = Rescale();
        if (!rescale.IsIdentity())
            lut.SetRescale(rescale, m_format.isSigned);
    }
    // A new table is computed unsigned; a signed image needs its table in signed mode
    // even when its window is refused or equals the defaults.
    if (m_format.isSigned)
        (void)lut.SetWindow(lut.centre(), lut.width(), lut.inverted(), true, true);
    (void)lut.SetWindow(m_initialWindow.centre, m_initialWindow.width, m_initialWindow.inverted,
                        m_format.isSigned, false);
    return lut;
}

CRescale CImageState::Rescale() const {
    // Frame values override the image's, and a zero frame slope is ignored just as a zero
    // top-level one is.
    CRescale rescale = RescaleOf(m_image);
    if (m_frameAttributes.rescaleSlope && *m_frameAttributes.rescaleSlope != 0.0)
        rescale.slope = *m_frameAttributes.rescaleSlope;
    if (m_frameAttributes.rescaleIntercept)
        rescale.intercept = *m_frameAttributes.rescaleIntercept;
    return rescale;
}

const CDisplayBitmap& CImageState::GetBitmap() {
    // Each stage that runs counts itself in m_counts and marks the later stages stale, so a stale
    // early stage forces a full rebuild.
    if (!m_workingValid) {
        m_workingPixels.CopyFrom(m_sourcePixels);
        m_workingValid = true;
        m_zoomedValid = false;
        m_bitmapValid = false;
        ++m_counts.working;
    }
    if (!m_zoomedValid) {
        // The grey or luminance buffer is always resampled, since the measurements read it, and
        // its draw offset is the one kept; colour planes use the same viewport and zoom, and their
        // offsets are discarded.
        m_drawOffset = ResampleRegion(m_workingPixels, m_zoomedPixels, m_geometry.viewport(),
                                      m_geometry.zoom(), m_weights, m_format);
        if (m_isColour) {
            for (std::size_t c = 0; c < 3; ++c)
                (void)ResampleRegion(m_colourPixels[c], m_zoomedColour[c], m_geometry.viewport(),
                                     m_geometry.zoom(), m_weights, m_format);
        }
        m_zoomedValid = true;
        m_bitmapValid = false;
        ++m_counts.zoomed;
    }
    if (!m_bitmapValid) {
        // The bitmap is the only stage that reads the table, so a window change reruns only this
        // stage.
        if (m_isColour)
            BuildColourBitmap({&m_zoomedColour[0], &m_zoomedColour[1], &m_zoomedColour[2]}, m_drawOffset,
                              m_geometry.DisplayRecord(), m_lut, m_format, m_bitmap);
        else
            BuildBitmap(m_zoomedPixels, m_drawOffset, m_geometry.DisplayRecord(), m_lut, m_format, m_bitmap);
        m_bitmapValid = true;
        ++m_counts.bitmap;
    }
    return m_bitmap;
}

void CImageState::ReleaseCaches() {
    // Assigning empty buffers frees them; the source pixels and table stay, so the stages can be
    // rebuilt from them.
    m_workingPixels = CImageDataSerializable{};
    m_zoomedPixels = CImageDataSerializable{};
    m_zoomedColour = {};
    m_bitmap = CDisplayBitmap{};
    m_workingValid = false;
    m_zoomedValid = false;
    m_bitmapValid = false;
}

bool CImageState::SetWindow(int centre, int width, bool inverted) {
    // A window the table refuses leaves the bitmap valid and answers false.
    if (!m_lut.SetWindow(centre, width, inverted, m_format.isSigned, false))
        return false;
    m_bitmapValid = false;
    return true;
}

// A viewport or zoom change needs a new zoomed region; an orientation change needs only a new
// bitmap.
void CImageState::Apply(const CGeometryChange& change) {
    if (change.viewport)
        m_zoomedValid = false;
    if (change.orientation)
        m_bitmapValid = false;
}

bool CImageState::FitToCell(int cellWidth, int cellHeight) {
    // The geometry reports what changed, Apply marks the matching stage stale, and the answer is
    // whether anything changed; the wrappers below follow the same pattern.
    const CGeometryChange change = m_geometry.FitToCell(cellWidth, cellHeight);
    Apply(change);
    return change.Any();
}

bool CImageState::ZoomBy(double factor, int cellWidth, int cellHeight) {
    const CGeometryChange change = m_geometry.ZoomBy(factor, cellWidth, cellHeight);
    Apply(change);
    return change.Any();
}

bool CImageState::Pan(int dx, int dy, int cellWidth, int cellHeight) {
    const CGeometryChange change = m_geometry.Pan(dx, dy, cellWidth, cellHeight);
    Apply(change);
    return change.Any();
}

bool CImageState::ZoomFrom(const CViewportRecord& start, double factor, int cellWidth, int cellHeight) {
    const CGeometryChange change = m_geometry.ZoomFrom(start, factor, cellWidth, cellHeight);
    Apply(change);
    return change.Any();
}

bool CImageState::PanFrom(const CViewportRecord& start, int dx, int dy, int cellWidth, int cellHeight) {
    const CGeometryChange change = m_geometry.PanFrom(start, dx, dy, cellWidth, cellHeight);
    Apply(change);
    return change.Any();
}

bool CImageState::ApplyOrientation(int operation, bool absolute) {
    const CGeometryChange change = m_geometry.ApplyOrientation(operation, absolute);
    Apply(change);
    return change.Any();
}

bool CImageState::FitWholeImage(int cellWidth, int cellHeight) {
    // An empty cell or image has no zoom to fit, so nothing changes.
    if (cellWidth <= 0 || cellHeight <= 0 || m_columns <= 0 || m_rows <= 0)
        return false;
    // The picture's sides swap for the transposing orientations.
    const bool swaps = m_geometry.orientation() % 2 != 0;
    const double shownWidth = swaps ? m_rows : m_columns;
    const double shownHeight = swaps ? m_columns : m_rows;
    // The smaller ratio keeps both sides inside the cell: a 512 x 256 image in a 400 x 400 cell
    // gets min(400/512, 400/256) = 0.78125.
    const double zoom = std::min(cellWidth / shownWidth, cellHeight / shownHeight);
    const CRect whole{0, 0, m_columns, m_rows};
    // The whole image rectangle goes through AdjustViewport for this zoom and cell before it is
    // set.
    return SetViewport(AdjustViewport(m_columns, m_rows, whole, zoom, cellWidth, cellHeight), zoom);
}

bool CImageState::ShowActualPixels(int cellWidth, int cellHeight) {
    const double zoom = m_geometry.zoom();
    // Zooming by the inverse brings the zoom to 1 (at 2.5, a factor of 0.4); a zoom already at 1,
    // or at 0 or below, changes nothing.
    return zoom > 0 && zoom != 1.0 && ZoomBy(1.0 / zoom, cellWidth, cellHeight);
}

bool CImageState::SetViewport(const CRect& rect, double zoom) {
    const CGeometryChange change = m_geometry.SetViewport(rect, zoom);
    Apply(change);
    return change.Any();
}

bool CImageState::CopyGeometryFrom(const CImageState& source) {
    const CGeometryChange change = m_geometry.CopyGeometryFrom(source.m_geometry);
    Apply(change);
    return change.Any();
}

void CImageState::TakeCellSizeFrom(const CImageState& source) {
    m_geometry.SetLastCellSize(source.m_geometry.lastCellWidth(), source.m_geometry.lastCellHeight());
    // Only the remembered cell size is taken; the zoomed region is rebuilt with it on the next
    // GetBitmap.
    m_zoomedValid = false;
}

// The geometry is copied and the zoomed buffers and bitmap are moved out, leaving empty, stale
// ones, so a picture built at another size cannot overwrite them.
CImageState::CPictureScope::CPictureScope(CImageState& state)
    : m_state(state), m_geometry(state.m_geometry), m_zoomedPixels(std::move(state.m_zoomedPixels)),
      m_zoomedColour(std::move(state.m_zoomedColour)), m_drawOffset(state.m_drawOffset),
      m_bitmap(std::move(state.m_bitmap)), m_zoomedValid(state.m_zoomedValid),
      m_bitmapValid(state.m_bitmapValid) {
    state.m_zoomedPixels = CImageDataSerializable{};
    state.m_zoomedColour = {};
    state.m_bitmap = CDisplayBitmap{};
    state.m_zoomedValid = false;
    state.m_bitmapValid = false;
}

CImageState::CPictureScope::~CPictureScope() {
    // Everything taken is restored, including the validity flags, so whatever was built during the
    // scope is discarded.
    m_state.m_geometry = m_geometry;
    m_state.m_zoomedPixels = std::move(m_zoomedPixels);
    m_state.m_zoomedColour = std::move(m_zoomedColour);
    m_state.m_drawOffset = m_drawOffset;
    m_state.m_bitmap = std::move(m_bitmap);
    m_state.m_zoomedValid = m_zoomedValid;
    m_state.m_bitmapValid = m_bitmapValid;
}

void CImageState::ResetState(int mask) {
    if (mask & StateMask::kGeometry) {
        // The zoomed stage is marked stale even when the reset reports no viewport change.
        Apply(m_geometry.ResetViewport());
        m_zoomedValid = false;
    }
    // The source stays untouched, so only the working copy needs rebuilding from it.
    if (mask & StateMask::kFilter)
        m_workingValid = false;
    if (mask & StateMask::kOrientation) {
        Apply(m_geometry.ResetOrientation());
        m_bitmapValid = false;
    }
    if (mask & StateMask::kLut) {
        // The table is rebuilt from the image, which restores the rescale and signed mode as well
        // as the window.
        m_lut = MakeInitialLut();
        m_bitmapValid = false;
    }
    if (mask & StateMask::kMeasurements) {
        // The current items are removed first so that reloading the saved text does not add to
        // them.
        m_tracks.RemoveAll();
        LoadSavedTracks();
    }
    if (mask & StateMask::kClip) {
        m_clips.RemoveAll();
        LoadSavedClip();
    }
}

void CImageState::LoadSavedTracks() {
    // A failure only sets the flag; TakeUnreadableFlags reports it later and clears it.
    if (!LoadFromText(m_tracks, m_image.GetSuperImposedData()))
        m_tracksUnreadable = true;
}

void CImageState::LoadSavedClip() {
    if (!LoadFromText(m_clips, m_image.GetClip()))
        m_clipsUnreadable = true;
}

void CImageState::CopyStateFrom(const CImageState& source, int mask) {
    // The filter stage needs no copy: every image works on a plain copy of its pixels.
    if (mask & StateMask::kGeometry)
        Apply(m_geometry.CopyGeometryFrom(source.m_geometry));
    if (mask & StateMask::kLut)
        (void)SetWindow(source.m_lut.centre(), source.m_lut.width(), source.m_lut.inverted());
    // The clip travels through its text form, as between any two images.
    if (mask & StateMask::kClip) {
        // The source's clip is saved to text and loaded back here, so a text this image cannot
        // read sets its unreadable flag.
        const dcm::Variant text = SaveToText(source.m_clips);
        m_clips.RemoveAll();
        if (!LoadFromText(m_clips, text))
            m_clipsUnreadable = true;
    }
    // Measurements belong to their image: copying them removes this image's own.
    if (mask & StateMask::kMeasurements)
        m_tracks.RemoveAll();
}

bool CImageState::TakeUnreadableFlags() {
    // Both flags are cleared together, so a caller sees a failure only once.
    const bool any = m_tracksUnreadable || m_clipsUnreadable;
    m_tracksUnreadable = false;
    m_clipsUnreadable = false;
    return any;
}

CRegionImage CImageState::RegionImage() const {
    // The region image points at the source pixels in place, so it is valid only while this state
    // lives.
    return {&m_sourcePixels, m_format, m_columns, m_rows, m_physicalWidth, m_physicalHeight};
}
