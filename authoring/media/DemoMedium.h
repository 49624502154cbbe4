#pragma once
// The demonstration medium that the viewer opens by default: synthetic MR of analytic
// phantoms, written as real DICOM files with the scanner's private block, then indexed
// and protected like any other medium.
//
//   DEMO^HEAD   head study: sagittal and coronal localisers, axial T1 (20 slices, refers to
//               both localisers), axial proton density / T2 dual echo (2 x 12), coronal T2
//               (12 slices, saved zoom)            explicit VR little endian
//   DEMO^KNEE   right knee: sagittal PD, coronal T1           implicit VR little endian
//   DEMO^VET    canine head, veterinary patient data, axial T2 explicit VR big endian

#include <filesystem>
#include <string>

#include "authoring/media/MediumBuilder.h"
#include "catalogue/CMediaKeys.h"

namespace authoring {

// Writes MEDIUM/DICOM and MEDIUM/VIEWER/PIXRA.XML; refuses a non-empty output folder.
[[nodiscard]] bool WriteDemoMedium(const std::filesystem::path& out, const CMediaKeys& keys,
                                   MediumSummary& summary, std::string& error,
                                   const ProgressCallback& progress = {});

} // namespace authoring
