#pragma once
// One image of the demonstration medium: everything its data set holds.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "authoring/CDicomWriter.h"
#include "authoring/media/CPhantom.h"

namespace authoring {

struct DemoPatient {
    std::string name, id, birthDate, sex, history;
    std::string vetName, vetSpecies, vetBreed; // veterinary patients only
};

struct DemoStudyInfo {
    std::string uid, id, date, time, description, accession, bodyPart, laterality, patientPosition, diagnosis;
};

struct DemoSeriesInfo {
    std::string uid, description, protocol, sequenceName, time, zoom;
    int number = 0;
    bool localiser = false;
    double thickness = 5, spacingBetweenSlices = 6, flipAngle = 90;
    int imagesInAcquisition = 1, numberOfEchoes = 1;
    int fovCod = 240, fovLet = 240, phases = 192, samples = 256, scanTime = 120;
    double qualityFactor = 90, bedRotation = 0;
    std::vector<std::pair<std::string, std::string>> references; // (SOP class, SOP instance)
};

struct DemoImage {
    std::string sopInstanceUid;
    int instanceNumber = 1, echoNumber = 1;
    std::int16_t imageProgr = 0;
    Acquisition acquisition;
    SlicePlane plane;
    double sliceLocation = 0;
    // Carries the stored measurements and clip of the scanner.
    bool storedAnnotations = false;
};

inline constexpr const char* kMrImageStorage = "1.2.840.10008.5.1.4.1.1.4";

// "%g"-like decimal text of at most 16 characters, as DS allows.
std::string DecimalString(double value);

// The data set of one image with the given pixels.
CDataSetBuilder MakeDemoDataSet(const DemoPatient& patient, const DemoStudyInfo& study,
                                const DemoSeriesInfo& series, const DemoImage& image,
                                const std::string& frameOfReferenceUid,
                                const std::vector<std::uint16_t>& pixels);

} // namespace authoring
