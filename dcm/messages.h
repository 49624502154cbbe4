/*
 * Names the failure texts of the DICOM reader as constants, so that each is written once and every
 * thrower and matcher shares the same bytes; there are no types or functions, only text for
 * failures of a stream, a group, a value, encapsulated pixel data or a deflated data set.
 */
#pragma once
// Every message the toolkit throws, in one place; callers and tests compare them byte for byte.

namespace dcm::msg {
// The first three concern the stream itself: its end, a stream in a failed state, and a missing
// DICM marker.
inline constexpr const char* kEOF = "EOF";
inline constexpr const char* kBadStream = "!good stream";
inline constexpr const char* kNoDICM = "no DICM tag on stream";
inline constexpr const char* kEndOfGroup = "unexpetecd end of group";
inline constexpr const char* kOutOfOrder = "unexpected tag out of order";
inline constexpr const char* kGroupVR = "invalid VR associated to group";
inline constexpr const char* kGroupMultiplicity = "invalid Molteplicity associated to group";
inline constexpr const char* kUnknownSyntax = "Unknown transfer syntax";
inline constexpr const char* kInvalidVR = "invalid VR";
inline constexpr const char* kNoZeroAfterVR = "no zero value after VR";
inline constexpr const char* kNestingTooDeep = "sequences nested too deeply";
// These seven differ only in the VR they name, one per binary value representation, so each such
// VR has its own text.
inline constexpr const char* kUnallignedAT = "unalligned data in AT";
inline constexpr const char* kUnallignedFD = "unalligned data in FD";
inline constexpr const char* kUnallignedFL = "unalligned data in FL";
inline constexpr const char* kUnallignedSL = "unalligned data in SL";
inline constexpr const char* kUnallignedSS = "unalligned data in SS";
inline constexpr const char* kUnallignedUL = "unalligned data in UL";
inline constexpr const char* kUnallignedUS = "unalligned data in US";
// The last five concern encapsulated pixel data and deflated data sets.
inline constexpr const char* kBadPixelItem = "unexpected tag in encapsulated pixel data";
inline constexpr const char* kBadOffsetTable = "invalid offset table in encapsulated pixel data";
inline constexpr const char* kFramesNotFound = "frames not found in encapsulated pixel data";
inline constexpr const char* kBadDeflate = "invalid deflated data set";
inline constexpr const char* kDeflateTooLarge = "deflated data set too large";
} // namespace dcm::msg
