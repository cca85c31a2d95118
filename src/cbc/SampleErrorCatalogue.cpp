// The catalogue of sample errors that every result set holds.
#include "cbc/SampleErrorCatalogue.h"

#include "cbc/OxelResultSet.h"

namespace {
// Each result gets one bit at its param's position, so a row's affects mask is tested with one
// shift: HCT (0) is 1u << 0 = 1 and PLYMPHS (8) is 1u << 8 = 256.
constexpr unsigned bit(OxelResultSet::param p) { return 1u << p; }

constexpr unsigned HCT = bit(OxelResultSet::HCT);
constexpr unsigned HGB = bit(OxelResultSet::HGB);
constexpr unsigned MCHC = bit(OxelResultSet::MCHC);
constexpr unsigned PLT = bit(OxelResultSet::PLT);
constexpr unsigned WBC = bit(OxelResultSet::WBC);
constexpr unsigned GRANS = bit(OxelResultSet::GRANS);
constexpr unsigned LYMPHS = bit(OxelResultSet::LYMPHS);
constexpr unsigned PGRANS = bit(OxelResultSet::PGRANS);
constexpr unsigned PLYMPHS = bit(OxelResultSet::PLYMPHS);
// All nine bits, 511. Rows clear the results an error leaves untouched: ALL & ~PLT is 511 - 8 =
// 503 (row 12), and ALL & ~(HCT | PLT) is 511 - 1 - 8 = 502 (row 13).
constexpr unsigned ALL = HCT | HGB | MCHC | PLT | WBC | GRANS | LYMPHS | PGRANS | PLYMPHS;
// A row with no bits (45 and 30) still activates, and Tube Thrown is still terminal, but it pushes
// its forced validity onto no result.
constexpr unsigned NONE = 0;
// The white-cell and platelet results that an unreadable buffy-coat boundary spoils.
constexpr unsigned BUFFY = PLT | WBC | GRANS | PGRANS | LYMPHS | PLYMPHS;

// Short aliases keep each row on one line. The terminal column only takes effect when
// OxelResultSet::errorControl is "FULL" as a set is built; otherwise every error is built
// non-terminal.
constexpr OxelError::eType ASSAY = OxelError::ASSAY;
constexpr OxelError::eType TUBE = OxelError::TUBE;
constexpr OxelError::eType SAMPLE = OxelError::SAMPLE;
// The two fill types are used by rows 1 and 2 only.
constexpr OxelError::eType LOW_FILL = OxelError::LOW_FILL;
constexpr OxelError::eType HIGH_FILL = OxelError::HIGH_FILL;
// Rows 47, 48, 49 and 100 are HIDDEN. getErrors still lists them when active, but getPrimaryError
// skips them, so they never become the reported error.
constexpr OxelError::eVisibility SHOWN = OxelError::SHOWN;
constexpr OxelError::eVisibility HIDDEN = OxelError::HIDDEN;
// Every SHOWN row forces NoReport. Only the hidden rows force Under (47 to 49) or ForceTrue (100),
// and row 100 only touches HCT and HGB.
constexpr OxelResult::valid NO_REPORT = OxelResult::NoReport;
constexpr OxelResult::valid UNDER = OxelResult::Under;
// The rows are not in id order: 98 comes before 80, 6 after 45, and 30 after 49. A set's error
// list follows this array order, so the order here decides which active shown error
// getPrimaryError returns. The array holds SAMPLE_ERROR_COUNT (46) rows, one per id in
// OxelResultSet::errors.
constexpr OxelResult::valid FORCE_TRUE = OxelResult::ForceTrue;
}  // namespace

// clang-format off
const std::array<SampleErrorEntry, SAMPLE_ERROR_COUNT> sampleErrorCatalogue = {{
    // id  type       terminal text                                visibility forced      affects
    {  0,  ASSAY,     false, "EQC Failure",                        SHOWN,  NO_REPORT,  ALL},
    {  1,  LOW_FILL,  true,  "Low Fill Error",                     SHOWN,  NO_REPORT,  ALL},
    {  2,  HIGH_FILL, true,  "High Fill Error",                    SHOWN,  NO_REPORT,  ALL},
    {  3,  TUBE,      false, "Bad Float Length",                   SHOWN,  NO_REPORT,  ALL},
    {  4,  TUBE,      false, "Bad Float Signature",                SHOWN,  NO_REPORT,  ALL},
    {  7,  ASSAY,     true,  "Float Not Descended",                SHOWN,  NO_REPORT,  ALL},
    {  8,  ASSAY,     true,  "Cap Not Seated",                     SHOWN,  NO_REPORT,  ALL},
    {  9,  ASSAY,     true,  "Unseated",                           SHOWN,  NO_REPORT,  ALL},
    { 10,  TUBE,      false, "Could Not Find Closure",             SHOWN,  NO_REPORT,  ALL},
    { 11,  TUBE,      false, "Could Not Find Float Bottom",        SHOWN,  NO_REPORT,  ALL},
    { 12,  SAMPLE,    false, "Could Not Find RBC/Grans",           SHOWN,  NO_REPORT,  ALL & ~PLT},
    { 13,  SAMPLE,    false, "Could Not Find Grans/Lm",            SHOWN,  NO_REPORT,  ALL & ~(HCT | PLT)},
    { 14,  SAMPLE,    false, "Could Not Find Lm/Platelets",        SHOWN,  NO_REPORT,  ALL & ~HCT},
    { 15,  SAMPLE,    false, "Could Not Find Lm/Control",          SHOWN,  NO_REPORT,  ALL},
    { 16,  SAMPLE,    false, "Could Not Find Control/Platelets",   SHOWN,  NO_REPORT,  ALL},
    { 17,  SAMPLE,    false, "Could Not Find Platelets/Plasma",    SHOWN,  NO_REPORT,  ALL},
    { 18,  TUBE,      false, "Could Not Find Float Top",           SHOWN,  NO_REPORT,  ALL},
    { 19,  TUBE,      false, "Could Not Find Meniscus",            SHOWN,  NO_REPORT,  ALL},
    { 20,  TUBE,      true,  "Bad Fill Lines",                     SHOWN,  NO_REPORT,  ALL},
    { 22,  SAMPLE,    false, "Streaming Grans",                    SHOWN,  NO_REPORT,  GRANS | PGRANS | PLYMPHS | WBC},
    { 31,  ASSAY,     false, "High Exhaust Temp",                  SHOWN,  NO_REPORT,  PLT},
    { 98,  ASSAY,     false, "Cal Label Level Failure",            SHOWN,  NO_REPORT,  ALL},
    { 80,  SAMPLE,    false, "Platelets on Float Top",             SHOWN,  NO_REPORT,  ALL & ~HCT},
    { 81,  SAMPLE,    false, "Junk on Float",                      SHOWN,  NO_REPORT,  ALL},
    { 40,  SAMPLE,    false, "I3 Unreadable",                      SHOWN,  NO_REPORT,  BUFFY},
    { 41,  SAMPLE,    false, "I4 Unreadable",                      SHOWN,  NO_REPORT,  BUFFY},
    { 42,  SAMPLE,    false, "I5 Unreadable",                      SHOWN,  NO_REPORT,  BUFFY},
    { 43,  SAMPLE,    false, "I6 Unreadable",                      SHOWN,  NO_REPORT,  BUFFY},
    { 44,  SAMPLE,    false, "Bad L/M Signature",                  SHOWN,  NO_REPORT,  BUFFY},
    { 45,  SAMPLE,    false, "Dead Cells on Grans/Lm",             SHOWN,  NO_REPORT,  NONE},
    {  6,  SAMPLE,    false, "Unreadable Buffy Coat",              SHOWN,  NO_REPORT,  HGB | GRANS | PGRANS | LYMPHS | PLYMPHS | PLT},
    { 47,  SAMPLE,    false, "L3 Too Small",                       HIDDEN, UNDER,      WBC | PGRANS | PLYMPHS | GRANS},
    { 48,  SAMPLE,    false, "L4 Too Small",                       HIDDEN, UNDER,      WBC | PGRANS | PLYMPHS | LYMPHS},
    { 49,  SAMPLE,    false, "L5 Too Small",                       HIDDEN, UNDER,      PLT},
    { 30,  ASSAY,     true,  "Tube Thrown",                        SHOWN,  NO_REPORT,  NONE},
    { 50,  SAMPLE,    false, "L1 Too Small",                       SHOWN,  NO_REPORT,  ALL},
    { 51,  SAMPLE,    false, "L1 Too Large",                       SHOWN,  NO_REPORT,  ALL},
    { 52,  SAMPLE,    false, "I7 Too Low",                         SHOWN,  NO_REPORT,  ALL},
    { 53,  SAMPLE,    false, "I7 Too High",                        SHOWN,  NO_REPORT,  ALL},
    { 54,  SAMPLE,    false, "Closure Too High",                   SHOWN,  NO_REPORT,  ALL},
    { 55,  SAMPLE,    false, "Closure Too Low",                    SHOWN,  NO_REPORT,  ALL},
    { 56,  SAMPLE,    false, "Meniscus Out Of Acceptable View",    SHOWN,  NO_REPORT,  ALL},
    { 60,  ASSAY,     false, "Skew Error",                         SHOWN,  NO_REPORT,  ALL},
    { 99,  ASSAY,     true,  "Unknown Sample Error",               SHOWN,  NO_REPORT,  ALL},
    { 97,  ASSAY,     false, "Meniscus Patch Failure",             SHOWN,  NO_REPORT,  ALL},
    {100,  ASSAY,     false, "CBC Range Force True",               HIDDEN, FORCE_TRUE, HCT | HGB},
}};
// clang-format on
