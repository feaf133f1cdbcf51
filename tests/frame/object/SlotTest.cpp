/*
 * Checks the vtable position of methods on the frame's COM-style interfaces. One table pairs the
 * slot that SlotOf finds for a method with the number it must have, and one loop compares them. A
 * binary caller reaches such a method by slot number alone, so a virtual method inserted, removed
 * or moved in an interface sends its calls to a different method.
 */
#include <gtest/gtest.h>

#include "com/SlotOf.h"
#include "f_BusinessIntf_Object.h"
#include "f_CommonIntf.h"
#include "f_QOR_DeclareInfoIntf.h"

using com::SlotOf;

// Slots count from 0, and IUnknown's three methods take 0 to 2, so an interface's own first method
// sits at 3. The numbers of IQOR_DeclareInfos carry on from IItems.Add at 12 and start at 13;
// those of IQOR_DeclareInfo start at 19, after IBusinessObject.IndexOfProperty at 18. Add and Put
// of IQOR_DeclareInfos spell out the signature, which picks one overload where the bare name would
// be ambiguous. Gaps in the numbers, such as 7 in IErrorInfo, are slots this table does not check.
TEST(Slots, FrameInterfacesOfTheObjectUnits) {
    struct Case {
        const char* name;
        // The slot is worked out from the member pointer when the table is built; want is written
        // by hand and must change only with a deliberate change of the binary layout.
        int slot, want;
    } cases[] = {
        {"IBusinessObject.GetTag", SlotOf(&IBusinessObject::GetTag), 3},
        {"IBusinessObject.GetRefCount", SlotOf(&IBusinessObject::GetRefCount), 4},
        {"IBusinessObject.GetPropertyKind", SlotOf(&IBusinessObject::GetPropertyKind), 5},
        {"IBusinessObject.GetPropertyKindByName", SlotOf(&IBusinessObject::GetPropertyKindByName), 6},
        {"IBusinessObject.GetPropertyCount", SlotOf(&IBusinessObject::GetPropertyCount), 7},
        {"IBusinessObject.GetPropertyName", SlotOf(&IBusinessObject::GetPropertyName), 8},
        {"IBusinessObject.GetPropertyText", SlotOf(&IBusinessObject::GetPropertyText), 9},
        {"IBusinessObject.GetPropertyTextByName", SlotOf(&IBusinessObject::GetPropertyTextByName), 10},
        {"IBusinessObject.SetTag", SlotOf(&IBusinessObject::SetTag), 11},
        {"IBusinessObject.SetPropertyText", SlotOf(&IBusinessObject::SetPropertyText), 12},
        {"IBusinessObject.SetPropertyTextByName", SlotOf(&IBusinessObject::SetPropertyTextByName), 13},
        {"IBusinessObject.GetInstance", SlotOf(&IBusinessObject::GetInstance), 14},
        {"IBusinessObject.AssignFrom", SlotOf(&IBusinessObject::AssignFrom), 15},
        {"IBusinessObject.Clear", SlotOf(&IBusinessObject::Clear), 16},
        {"IBusinessObject.HasProperty", SlotOf(&IBusinessObject::HasProperty), 17},
        {"IBusinessObject.IndexOfProperty", SlotOf(&IBusinessObject::IndexOfProperty), 18},
        {"IBusinessObjectRefusal.GetLastRefusal", SlotOf(&IBusinessObjectRefusal::GetLastRefusal), 3},
        {"IItems.Get", SlotOf(&IItems::Get), 3},
        {"IItems.Count", SlotOf(&IItems::Count), 4},
        {"IItems.GetOnNotify", SlotOf(&IItems::GetOnNotify), 5},
        {"IItems.SetOnNotify", SlotOf(&IItems::SetOnNotify), 6},
        {"IItems.Put", SlotOf(&IItems::Put), 7},
        {"IItems.GetInstance", SlotOf(&IItems::GetInstance), 8},
        {"IItems.Clear", SlotOf(&IItems::Clear), 9},
        {"IItems.Delete", SlotOf(&IItems::Delete), 10},
        {"IItems.Exchange", SlotOf(&IItems::Exchange), 11},
        {"IItems.Add", SlotOf(&IItems::Add), 12},
        {"IErrorInfo.GetCode", SlotOf(&IErrorInfo::GetCode), 3},
        {"IErrorInfo.GetMessage", SlotOf(&IErrorInfo::GetMessage), 4},
        {"IErrorInfo.SetCode", SlotOf(&IErrorInfo::SetCode), 5},
        {"IErrorInfo.SetMessage", SlotOf(&IErrorInfo::SetMessage), 6},
        {"IErrorInfo.Assign", SlotOf(&IErrorInfo::Assign), 8},
        {"IErrorInfo.Clear", SlotOf(&IErrorInfo::Clear), 9},
        {"IErrorInfo.SetError", SlotOf(&IErrorInfo::SetError), 10},
        {"IQOR_DeclareInfos.Add",
         SlotOf<IQOR_DeclareInfos, int32_t STDCALL(IQOR_DeclareInfo*)>(&IQOR_DeclareInfos::Add), 13},
        {"IQOR_DeclareInfos.GetItem", SlotOf(&IQOR_DeclareInfos::GetItem), 14},
        {"IQOR_DeclareInfos.Put",
         SlotOf<IQOR_DeclareInfos, void STDCALL(int32_t, IQOR_DeclareInfo*)>(&IQOR_DeclareInfos::Put), 15},
        {"IQOR_DeclareInfos.IndexOf", SlotOf(&IQOR_DeclareInfos::IndexOf), 16},
        {"IQOR_DeclareInfo.GetWYSBH", SlotOf(&IQOR_DeclareInfo::GetWYSBH), 19},
        {"IQOR_DeclareInfo.GetBBLB", SlotOf(&IQOR_DeclareInfo::GetBBLB), 20},
        {"IQOR_DeclareInfo.GetSDYF", SlotOf(&IQOR_DeclareInfo::GetSDYF), 22},
        {"IQOR_DeclareInfo.GetDeclareState", SlotOf(&IQOR_DeclareInfo::GetDeclareState), 27},
        {"IQOR_DeclareInfo.GetReportState", SlotOf(&IQOR_DeclareInfo::GetReportState), 37},
        {"IQOR_DeclareInfo.GetJKZT", SlotOf(&IQOR_DeclareInfo::GetJKZT), 39},
        {"IQOR_DeclareInfo.GetFlags", SlotOf(&IQOR_DeclareInfo::GetFlags), 43},
        {"IQOR_DeclareInfo.SetJKZT", SlotOf(&IQOR_DeclareInfo::SetJKZT), 66},
        {"IQOR_DeclareInfo.SetJKXX", SlotOf(&IQOR_DeclareInfo::SetJKXX), 67},
    };
    // EXPECT lets the loop go on after a mismatch, so one inserted method shows up as a run of
    // shifted names, and the first of them points to the place.
    for (auto& c : cases)
        EXPECT_EQ(c.slot, c.want) << c.name;
}
