#pragma once
// One DICOM image file read into memory, with typed accessors for what the viewer
// shows or computes with. Accessors of mandatory attributes throw CDicomException;
// the others answer documented defaults. Every accessor computes once and keeps it.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "dcm/AutomationDate.h"
#include "dcm/CDicomTagStream.h"
#include "dcm/CEncapsulatedPixelData.h"
#include "dcm/PrivateAttributes.h"
#include "dcm/Variant.h"

namespace dcm {

class CDicomDictionary;
class CDicomTagFactory;

struct CWindow {
    double center = 0.0;
    double width = 0.0;
    bool inverted = false;
    bool operator==(const CWindow&) const = default;
};

// (family, given, middle, prefix, suffix)
using PersonNameParts = std::array<std::string, 5>;
PersonNameParts SplitPersonName(std::string_view text);

class CDicomImage : public CDicomTagStream {
public:
    CDicomImage();
    ~CDicomImage() override;
    CDicomImage(const CDicomImage&) = delete;
    CDicomImage& operator=(const CDicomImage&) = delete;

    // True when the file was read whole, and also when it broke off after a complete
    // file meta group (the elements read so far stay available). `failure` receives the
    // reader's message when there was one.
    [[nodiscard]] bool LoadFile(const std::filesystem::path& path, std::string* failure = nullptr);
    [[nodiscard]] bool LoadFile(const std::filesystem::path& path, const CDicomDictionary& dictionary,
                                std::string* failure = nullptr);
    // The same from bytes in memory.
    [[nodiscard]] bool LoadBuffer(std::span<const std::uint8_t> bytes, const CDicomDictionary& dictionary,
                                  std::string* failure = nullptr);
    // The same from a file already read into a buffer, which the image then shares.
    [[nodiscard]] bool LoadBuffer(std::shared_ptr<const CFileBuffer> buffer,
                                  const CDicomDictionary& dictionary, std::string* failure = nullptr);
    // Also decodes the private attribute set when it is still empty.
    [[nodiscard]] bool Read(const std::filesystem::path& path, const CDicomDictionary& dictionary,
                            const CDicomTagFactory* factory, std::string* failure = nullptr) override;

    // Size and pixel format.
    int GetRows() const;
    int GetColumns() const;
    int GetBitsStored() const;
    int GetPixelRepresentation() const;
    // None when the pixel data is an OB element; the element keeps owning the words.
    std::optional<std::span<const std::uint16_t>> GetPixelData() const;
    // Bits Allocated (mandatory); High Bit, else Bits Stored - 1; Samples per Pixel,
    // else 1; Photometric Interpretation, else MONOCHROME2; Number of Frames, else 1.
    int GetBitsAllocated() const;
    int GetHighBit() const;
    int GetSamplesPerPixel() const;
    std::string GetPhotometricInterpretation() const;
    int GetNumberOfFrames() const;
    // The transfer syntax UID of the file meta group, empty when absent.
    std::string GetTransferSyntax() const;
    // The compressed pixel data, or null when the pixel data is not encapsulated.
    const CDicomEncapsulatedTag* GetEncapsulatedPixelData() const;
    // Its frames, cut from the fragments once; throws CDicomException when the
    // fragments and offset tables do not make Number of Frames frames.
    const std::vector<CFrameRanges>& GetFrames() const;
    // The bytes of one frame: a view of the file, or the fragments joined in `scratch`.
    std::span<const std::uint8_t> GetFrameBytes(std::size_t index, std::vector<std::uint8_t>& scratch) const;

    // Geometry.
    std::array<double, 2> GetPixelSpacing() const; // row spacing, column spacing
    std::array<double, 3> GetImagePosition() const;
    std::array<double, 6> GetImageOrientation() const;
    double GetSliceLocation() const;
    double GetSliceThickness() const;
    CWindow GetWindow() const;

    // Patient, study, series.
    // The Specific Character Set (0008,0005) as stored, its terms joined by backslashes;
    // empty when the image declares none. The descriptive text accessors below (names,
    // descriptions, comments) return text decoded by it into UTF-8; UIDs and coded
    // strings that the program compares come as stored.
    std::string GetSpecificCharacterSet() const;
    std::string GetPatientName() const;
    std::string GetPatientID() const;
    AutomationDate GetPatientBirthDate() const;
    std::string GetPatientSex() const;
    std::string GetSeriesInstanceUID() const;
    int GetSeriesNumber() const;
    int GetImageNumber() const;
    int GetImagesInAcquisition() const;
    int GetEchoNumber() const;
    double GetEchoTime() const;
    double GetRepetitionTime() const;
    double GetInversionTime() const;
    double GetFlipAngle() const;
    int GetNumberOfAverages() const;
    AutomationDate GetStudyDate() const;
    AutomationDate GetSeriesDate() const;
    AutomationDate GetSeriesTime() const;
    AutomationDate GetSeriesDateTime() const;
    std::string GetStudyDescription() const;
    std::string GetProtocolName() const;
    std::string GetSequenceName() const;
    std::string GetStationName() const;
    std::string GetInstitutionName() const;
    std::string GetInstitutionalDepartmentName() const;
    std::string GetBodyPartExamined() const;
    std::string GetContrastBolusAgent() const;
    std::string GetDeviceSerialNumber() const;
    std::string GetLaterality() const;
    std::string GetReferringPhysicianName() const;
    std::string GetAdmittingDiagnosesDescription() const;
    std::string GetAdditionalPatientHistory() const;
    std::string GetImageComments() const;
    void GetImageType(std::vector<std::string>& types) const;
    // (Referenced SOP Class UID, Referenced SOP Instance UID) per item.
    void GetReferencedImages(std::vector<std::pair<std::string, std::string>>& references) const;

    // Private attributes of the scanner's block.
    std::optional<Variant> GetPrivateValue(std::string_view name) const;
    float GetBedRotation() const;
    double GetQualityFactor() const;
    int GetFov3D() const;
    int GetFovCod() const;
    int GetFovLet() const;
    int GetImgMode() const;
    int GetImgNCamp() const;
    int GetImgNFas() const;
    int GetImgNFas3D() const;
    int GetNumberOfEchos() const;
    int GetScanTime() const;
    std::int16_t GetImageProgr() const;
    std::string GetBodyPartIdentifier() const;
    std::string GetPatientVetName() const;
    std::string GetPatientVetSpecies() const;
    std::string GetPatientVetBreed() const;
    std::string GetZoom() const;
    Variant GetClip() const;
    Variant GetSuperImposedData() const;

    const PrivateAttributeSet& GetPrivateAttributes() const { return m_private; }

    // The element (group, xx b) of the first private block (group, 00xx) whose creator
    // (an LO value) equals `creator`; xx runs from 0x10 to 0xFE.
    const CDicomTag* FindPrivateElement(std::uint16_t group, std::uint8_t element,
                                        std::string_view creator) const;

    struct Cache;

private:
    void DecodePrivateBlock();

    PrivateAttributeSet m_private;
    std::unique_ptr<Cache> m_cache;
};

} // namespace dcm
