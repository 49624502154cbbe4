/*
 * Writes a fixed demonstration medium. DemoPlans describes three studies, each with a patient, a
 * phantom factory, a transfer syntax and its series plans. WriteDemoMedium expands every plan into
 * slices and echoes. For each image it derives UIDs from the fixed root and the study, series and
 * instance indices, places a 256 × 256 plane along the orientation's normal, and renders it with a
 * seed from the same indices. It then builds the data set and saves it under
 * DICOM/P<study>/S<series>/IM<instance>. Finally the medium is indexed, and any file the toolkit
 * skips turns the whole run into a failure.
 */
#include "authoring/media/DemoMedium.h"

#include <cstdio>
#include <functional>
#include <stdexcept>

#include "authoring/media/DemoImage.h"

namespace authoring {

namespace {

// Demo UIDs live under one fixed UUID-derived root, so every run writes the same medium.
constexpr const char* kUidRoot = "2.25.183526925410683716214873104256789";

enum class Orientation { Axial, Sagittal, Coronal };

struct PlaneAxes {
    Vec3 row, column, normal;
};

// Row and column give the in-plane pixel directions; the normal is the direction along which
// slices advance and along which sliceLocation is measured.
PlaneAxes AxesOf(Orientation orientation) {
    switch (orientation) {
    case Orientation::Axial:
        return {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    case Orientation::Sagittal:
        return {{0, 1, 0}, {0, 0, -1}, {1, 0, 0}};
    case Orientation::Coronal:
        return {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}};
    }
    // Reached only for a value outside the enumerators; it yields all-zero axes.
    return {};
}

struct SeriesPlan {
    DemoSeriesInfo info;
    Orientation orientation = Orientation::Axial;
    int slices = 1;
    Vec3 centre{};    // of the first slice
    double step = 0;  // between slice centres along the normal
    // Divided by 256 to give the pixel spacing, so 240 gives 0.9375 mm.
    double fov = 240; // millimetres over 256 pixels
    double repetitionTime = 500;
    std::vector<double> echoTimes = {15};
    // Indices into the same study's series list; every slice of each referenced series becomes one
    // reference.
    std::vector<std::size_t> referencedSeries; // localisers, by index in the study
};

struct StudyPlan {
    DemoPatient patient;
    DemoStudyInfo study;
    // A factory, so WriteDemoMedium builds each phantom once per study.
    std::function<CPhantom()> phantom;
    Syntax syntax = Syntax::ExplicitLittle;
    std::vector<SeriesPlan> series;
};

// spacingBetweenSlices takes the step, so the localisers, with step 0, report a spacing of 0.
SeriesPlan Series(std::string description, std::string protocol, std::string sequence, std::string time,
                  Orientation orientation, int slices, Vec3 centre, double step, double fov, double thickness,
                  double repetitionTime, std::vector<double> echoTimes) {
    SeriesPlan plan;
    plan.info.description = std::move(description);
    plan.info.protocol = std::move(protocol);
    plan.info.sequenceName = std::move(sequence);
    plan.info.time = std::move(time);
    plan.info.thickness = thickness;
    plan.info.spacingBetweenSlices = step;
    plan.orientation = orientation;
    plan.slices = slices;
    plan.centre = centre;
    plan.step = step;
    plan.fov = fov;
    plan.repetitionTime = repetitionTime;
    plan.echoTimes = std::move(echoTimes);
    return plan;
}

std::vector<StudyPlan> DemoPlans() {
    std::vector<StudyPlan> plans;

    StudyPlan head;
    // Positional aggregates follow the field order of DemoPatient and DemoStudyInfo. The study UID
    // is left empty here and assigned in WriteDemoMedium.
    head.patient = {"DEMO^HEAD", "PXDEMO001", "1968-04-12", "F", "Recurrent headaches", "", "", ""};
    head.study = {"", "1", "2024-03-15", "10:30", "MR Head", "DEMO0001", "HEAD", "", "HFS", "Headache"};
    head.phantom = CPhantom::Head;
    head.syntax = Syntax::ExplicitLittle;
    head.series.push_back(Series("Localizer sagittal", "Localizer", "SE_LOC", "10:31", Orientation::Sagittal,
                                 1, {0, 0, -10}, 0, 256, 8, 400, {15}));
    head.series.push_back(Series("Localizer coronal", "Localizer", "SE_LOC", "10:32", Orientation::Coronal, 1,
                                 {0, 0, -10}, 0, 256, 8, 400, {15}));
    head.series.push_back(Series("T1 axial", "Head T1 SE", "SE_T1", "10:35", Orientation::Axial, 20,
                                 {0, 0, -52}, 6, 240, 5, 500, {15}));
    head.series.push_back(Series("PD/T2 axial dual echo", "Head PD T2 DE", "SE_DE", "10:41",
                                 Orientation::Axial, 12, {0, 0, -40}, 8, 240, 6, 2500, {20, 90}));
    head.series.push_back(Series("T2 coronal", "Head T2 SE cor", "SE_T2", "10:48", Orientation::Coronal, 12,
                                 {0, -50, -5}, 9, 240, 7, 3000, {100}));
    // Marking the localisers changes their image type and excludes them from stored annotations.
    head.series[0].info.localiser = head.series[1].info.localiser = true;
    // The T1 axial series references every slice of both localisers.
    head.series[2].referencedSeries = {0, 1};
    head.series[3].info.scanTime = 310;
    // Copied verbatim into the private block.
    head.series[4].info.zoom = "0 48 48 208 208 1 1 0";
    plans.push_back(std::move(head));

    StudyPlan knee;
    knee.patient = {"DEMO^KNEE", "PXDEMO002", "1990-09-03", "M", "Twisting trauma playing football", "",
                    "",          ""};
    knee.study = {"",         "2",    "2023-11-02", "16:05", "MR Knee right",
                  "DEMO0002", "KNEE", "R",          "FFS",   "Suspected meniscal tear"};
    knee.phantom = CPhantom::Knee;
    knee.syntax = Syntax::ImplicitLittle;
    knee.series.push_back(Series("PD sagittal", "Knee PD sag", "SE_PD", "16:07", Orientation::Sagittal, 15,
                                 {-35, 0, -20}, 5, 180, 4, 2000, {20}));
    knee.series.push_back(Series("T1 coronal", "Knee T1 cor", "SE_T1", "16:14", Orientation::Coronal, 12,
                                 {0, -30, -20}, 5, 180, 4, 550, {14}));
    // Brings the private FOV fields in line with the 180 mm plans.
    for (auto& series : knee.series) {
        series.info.fovCod = series.info.fovLet = 180;
        series.info.bedRotation = 90;
    }
    plans.push_back(std::move(knee));

    StudyPlan vet;
    vet.patient = {"DEMO^VET", "PXDEMO003", "2019-05-01", "M",
                   "Seizures", "Rex",       "Canine",     "Labrador Retriever"};
    vet.study = {"", "3", "2024-01-20", "09:15", "MR Head canine", "DEMO0003", "HEAD", "", "HFP", "Epilepsy"};
    vet.phantom = CPhantom::CanineHead;
    vet.syntax = Syntax::ExplicitBig;
    vet.series.push_back(Series("T2 axial", "Canine head T2", "SE_T2", "09:18", Orientation::Axial, 10,
                                {0, -20, -45}, 6, 200, 5, 3000, {100}));
    vet.series[0].info.fovCod = vet.series[0].info.fovLet = 200;
    plans.push_back(std::move(vet));
    return plans;
}

// Appends each index as a dot-separated component: {1, p} for studies, {2, p} for frames of
// reference, {1, p, s} for series and {1, p, s, i} for instances. All indices are one-based, so
// the namespaces never collide.
std::string Uid(std::initializer_list<std::size_t> parts) {
    std::string uid = kUidRoot;
    for (const auto part : parts)
        uid += "." + std::to_string(part);
    return uid;
}

double Dot(const Vec3& a, const Vec3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

} // namespace

bool WriteDemoMedium(const std::filesystem::path& out, const CMediaKeys& keys, MediumSummary& summary,
                     std::string& error, const ProgressCallback& progress) {
    // Cleared first, so the summary is empty on every failure path.
    summary = {};
    if (!PrepareMediumFolder(out, error))
        return false;
    auto plans = DemoPlans();
    // Counts every image for progress reporting: head 1 + 1 + 20 + 12 × 2 + 12 = 58, knee 15 + 12
    // = 27 and canine 10, for 95 in all.
    std::size_t total = 0;
    for (const auto& plan : plans)
        for (const auto& series : plan.series)
            total += static_cast<std::size_t>(series.slices) * series.echoTimes.size();

    std::size_t written = 0;
    try {
        for (std::size_t p = 0; p < plans.size(); ++p) {
            auto& plan = plans[p];
            plan.study.uid = Uid({1, p + 1});
            const std::string frameOfReference = Uid({2, p + 1});
            // Built once and shared by every slice of the study.
            const CPhantom phantom = plan.phantom();
            for (std::size_t s = 0; s < plan.series.size(); ++s) {
                auto& series = plan.series[s];
                auto& info = series.info;
                info.uid = Uid({1, p + 1, s + 1});
                info.number = static_cast<int>(s + 1);
                info.numberOfEchoes = static_cast<int>(series.echoTimes.size());
                // For example, the dual-echo series has 12 × 2 = 24 images.
                info.imagesInAcquisition = series.slices * info.numberOfEchoes;
                // Referenced instance numbers run from 1 to the slice count, which match the
                // instance numbers assigned below when the referenced series has one echo, as the
                // localisers do.
                for (const auto index : series.referencedSeries)
                    for (int i = 0; i < plan.series[index].slices; ++i)
                        info.references.emplace_back(kMrImageStorage,
                                                     Uid({1, p + 1, index + 1, std::size_t(i) + 1}));
                const auto axes = AxesOf(series.orientation);
                const auto folder =
                    out / "DICOM" / ("P" + std::to_string(p + 1)) / ("S" + std::to_string(s + 1));
                // Throws on failure, which the catch below turns into an error message.
                std::filesystem::create_directories(folder);
                for (int slice = 0; slice < series.slices; ++slice) {
                    Vec3 centre = series.centre;
                    for (int i = 0; i < 3; ++i)
                        centre[i] += axes.normal[i] * series.step * slice;
                    for (int echo = 0; echo < info.numberOfEchoes; ++echo) {
                        DemoImage image;
                        // Slice by slice, the echoes of one slice next to each other.
                        image.instanceNumber = slice * info.numberOfEchoes + echo + 1;
                        image.echoNumber = echo + 1;
                        // A zero-based copy of the instance number.
                        image.imageProgr = static_cast<std::int16_t>(image.instanceNumber - 1);
                        image.sopInstanceUid = Uid({1, p + 1, s + 1, std::size_t(image.instanceNumber)});
                        image.acquisition.repetitionTime = series.repetitionTime;
                        image.acquisition.echoTime = series.echoTimes[static_cast<std::size_t>(echo)];
                        image.plane =
                            SlicePlane::Centred(centre, axes.row, axes.column, series.fov / 256.0, 256, 256);
                        // For axial planes this equals z, because the normal is (0, 0, 1).
                        image.sliceLocation = Dot(centre, axes.normal);
                        // The middle slice of each series shows what the scanner stores.
                        image.storedAnnotations = !info.localiser && slice == series.slices / 2 && echo == 0;
                        // Reported before rendering each image, with the count finished so far.
                        if (progress)
                            progress("rendering", written, total);
                        const auto pixels =
                            RenderSlice(phantom, image.plane, image.acquisition,
                                        static_cast<std::uint32_t>((p + 1) * 1000003 + (s + 1) * 1009 +
                                                                   image.instanceNumber));
                        const auto dataSet =
                            MakeDemoDataSet(plan.patient, plan.study, info, image, frameOfReference, pixels);
                        FileOptions options;
                        options.sopClassUid = kMrImageStorage;
                        options.sopInstanceUid = image.sopInstanceUid;
                        char name[16];
                        // Instance 8 becomes IM0008.
                        std::snprintf(name, sizeof name, "IM%04d", image.instanceNumber);
                        SaveFile(folder / name, WriteDicomFile(dataSet, plan.syntax, options));
                        ++written;
                    }
                }
            }
        }
    } catch (const std::exception& failure) {
        error = failure.what();
        return false;
    }
    // The final report has written equal to total.
    if (progress)
        progress("rendering", written, total);
    // Indexing runs only after every file has been written.
    if (!IndexMediumInPlace(out, keys, summary, error, progress))
        return false;
    if (!summary.skipped.empty()) {
        // Only the first skipped file is reported.
        error = "the toolkit did not read back " + summary.skipped.front().path.string() + ": " +
                summary.skipped.front().reason;
        return false;
    }
    return true;
}

} // namespace authoring
