/*
 * Holds the results CDicomImage's accessors compute. Each field is an optional that stays empty
 * until its accessor has computed a value once. Once fills a slot on first use and returns the
 * kept value afterward. Pixel data nests two optionals, so an image without pixel data is
 * remembered as such and not looked up again.
 */
#pragma once
// The results the image accessors keep after their first successful call.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "dcm/CDicomImage.h"

namespace dcm {

struct CDicomImage::Cache {
    std::optional<int> rows, columns, bitsStored, pixelRepresentation, seriesNumber, imageNumber,
        imagesInAcquisition, echoNumber, numberOfAverages;
    // Outer optional: whether pixel data was looked up; inner: whether the image has any. A
    // missing result is thus cached like a found one.
    std::optional<std::optional<std::span<const std::uint16_t>>> pixelData;
    std::optional<int> bitsAllocated, highBit, samplesPerPixel, numberOfFrames;
    std::optional<std::string> photometricInterpretation;
    std::optional<std::vector<CFrameRanges>> frames;
    std::optional<std::array<double, 2>> pixelSpacing;
    std::optional<std::array<double, 3>> imagePosition;
    std::optional<std::array<double, 6>> imageOrientation;
    std::optional<double> sliceLocation, sliceThickness, echoTime, repetitionTime, inversionTime, flipAngle;
    std::optional<CWindow> window;
    std::optional<std::string> patientName, patientID, patientSex, seriesInstanceUID, studyDescription,
        protocolName, sequenceName, stationName, institutionName, institutionalDepartmentName,
        bodyPartExamined, contrastBolusAgent, deviceSerialNumber, laterality, referringPhysicianName,
        admittingDiagnoses, additionalPatientHistory, imageComments, specificCharacterSet;
    std::optional<AutomationDate> patientBirthDate, studyDate, seriesDate, seriesTime, seriesDateTime;
    std::optional<std::vector<std::string>> imageType;
    std::optional<std::vector<std::pair<std::string, std::string>>> referencedImages;

    // The fields from here down are read from private data, the same way as those above.
    std::optional<float> bedRotation;
    std::optional<double> qualityFactor;
    std::optional<int> fov3D, fovCod, fovLet, imgMode, imgNCamp, imgNFas, imgNFas3D, numberOfEchos, scanTime;
    std::optional<std::int16_t> imageProgr;
    std::optional<std::string> bodyPartIdentifier, patientVetName, patientVetSpecies, patientVetBreed, zoom;
    std::optional<Variant> clip, superImposedData;
};

// Keeps the first successful result; a computation that throws leaves the slot empty.
template <class T, class Compute> T Once(std::optional<T>& slot, Compute&& compute) {
    // The slot's own emptiness is tested, not the value. A computed empty string or vector is
    // therefore kept and not computed again. The value is returned by copy on each call.
    if (!slot)
        slot = compute();
    return *slot;
}

} // namespace dcm
