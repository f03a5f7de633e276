/*
 * Fills in the product's identity values at construction and, in Initialize, runs the base class's
 * step before feeding the constant tables below to inherited calls. The substitution pairs go to
 * SubstituteEnglish, and the two field tables go to FieldAdd under one list key each. The tables
 * are walked from front to back, so their order is the order of the calls.
 */
#include "common/TarvexPackage.h"

#include "kernel/QRVException.h"
#include "platform/BuildVersion.h"

namespace {

constexpr BYTE kPackageNumber = 5;
constexpr DWORD kKernelPortBase = 51600;

// Keys whose English text this product takes from another key (source, target), in order.
constexpr const char* kSubstitutions[][2] = {
    {"lgHeader_CarBike", "lgHeader_Car"},
    {"lgHeader_CarBike_RegNumber", "lgHeader_Car_RegNumber"},
    {"lgHeader_CarBike_Transponders", "lgHeader_Car_Transponders"},
    {"lgLabel_CarBike", "lgLabel_Car"},
    {"lgLabel_Run_Stopped", "lgLabel_Extra_Flag"},
    {"lgLabel_Select_a_CarBike", "lgLabel_Select_a_Car"},
};

constexpr const char* kEventFields[] = {
    "lgHeader_Chief", "lgHeader_Race_Director", "lgHeader_Other", "lgHeader_Sport", "lgHeader_Sponsor",
};

// Goes to "lgHeader_CarAdditional", the event table to "lgHeader_EventAdditional";
// "lgHeader_Sponsor" stands in both, once for each list.
constexpr const char* kCompetitorFields[] = {
    "lgHeader_NatState",        "lgHeader_Sponsor", "lgHeader_Make",
    "lgHeader_Hometown",        "lgHeader_Club",    "lgHeader_ModelEngine",
    "lgHeader_Tires",           "lgHeader_Email",   "lgHeader_Starting_Grid_Comment",
    "lgHeader_Caused_Accident",
};

}  // namespace

CTarvexPackage::CTarvexPackage() {
    m_packageNumber = kPackageNumber;
    m_productVersion = kBuildProductVersion;
    m_kernelVersion = kBuildVersion;
    m_productName = "Tarvex";
    m_releaseLabel = "Release 3";
    m_releaseCodeName = "Chequered";
    m_programSemaphoreName = "QRV_TARVEX3_PROGRAM";
    m_programMutexName = "QRV_TARVEX3_MUTEX";
    // Reads the member set at the top of the constructor, so that assignment has to stay ahead of
    // this one: 51600 + 5 gives port 51605.
    m_port = kKernelPortBase + m_packageNumber;
}

CTarvexPackage::~CTarvexPackage() = default;

void CTarvexPackage::Initialize() {
    QRV_TRY {
        CPackage::Initialize();
        for (const auto& [source, target] : kSubstitutions)
            SubstituteEnglish(source, target);
        for (const char* field : kEventFields)
            FieldAdd("lgHeader_EventAdditional", field);
        for (const char* field : kCompetitorFields)
            FieldAdd("lgHeader_CarAdditional", field);
    }
    QRV_CATCH("CTarvexPackage::Initialize()")
}
