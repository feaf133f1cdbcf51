/*
 * Pins the position of host interface methods in their virtual tables. SlotOf turns a method
 * pointer into its index, which is compared with the expected number. Callers and implementers in
 * separate modules agree on positions alone, so inserting, removing or moving a declaration would
 * make later calls land in the wrong method without a compile error.
 */
#include <gtest/gtest.h>

#include "com/SlotOf.h"
#include "f_ServiceIntf.h"

using com::SlotOf;

TEST(Slots, HostInterfacesOfTheFrame) {
    struct Case {
        const char* name;
        // The wanted numbers have gaps: between GetObject at 7 and PutObject at 12, slots 8 to 11
        // are not checked by name, yet they must stay occupied or PutObject would move.
        int slot, want;
    } cases[] = {
        {"IServiceFactory.GetListService", SlotOf(&IServiceFactory::GetListService), 5},
        {"IServiceFactory.GetDebugger", SlotOf(&IServiceFactory::GetDebugger), 6},
        {"IServiceFactory.FindSingleton", SlotOf(&IServiceFactory::FindSingleton), 17},
        {"IServiceFactory.FindInstance", SlotOf(&IServiceFactory::FindInstance), 19},
        {"IServiceFactory.RegisterSingleton", SlotOf(&IServiceFactory::RegisterSingleton), 21},
        {"IServiceFactory.RegisterInstance", SlotOf(&IServiceFactory::RegisterInstance), 25},
        {"IServiceFactory.AddInterfaceRef", SlotOf(&IServiceFactory::AddInterfaceRef), 30},
        {"IServiceFactory.HasInterfaceRef", SlotOf(&IServiceFactory::HasInterfaceRef), 32},
        {"IServiceFactory.CreateSingleton", SlotOf(&IServiceFactory::CreateSingleton), 37},
        {"IServiceFactory.CreateInstance", SlotOf(&IServiceFactory::CreateInstance), 38},
        {"IServiceFactory.GetProcedure", SlotOf(&IServiceFactory::GetProcedure), 41},
        {"IListService.CreateNamedClassList", SlotOf(&IListService::CreateNamedClassList), 5},
        {"INamedClassList.GetObject", SlotOf(&INamedClassList::GetObject), 7},
        {"INamedClassList.PutObject", SlotOf(&INamedClassList::PutObject), 12},
        {"INamedClassList.AddObject", SlotOf(&INamedClassList::AddObject), 15},
        {"INamedClassList.IndexOf", SlotOf(&INamedClassList::IndexOf), 18},
        {"INamedClassList.Delete", SlotOf(&INamedClassList::Delete), 21},
        {"IDebugger.GetActive", SlotOf(&IDebugger::GetActive), 3},
        {"IDebugger.EnterMethod", SlotOf(&IDebugger::EnterMethod), 21},
        {"IDebugger.LeaveMethod", SlotOf(&IDebugger::LeaveMethod), 22},
        {"IDebugger.WriteDebug", SlotOf(&IDebugger::WriteDebug), 25},
        {"IDebugger.WriteError", SlotOf(&IDebugger::WriteError), 36},
        {"IDebugger.WriteDetail", SlotOf(&IDebugger::WriteDetail), 39},
        {"IDebugger.WriteErrorW", SlotOf(&IDebugger::WriteErrorW), 40},
    };
    // EXPECT lets the loop go on, so one run names each checked method that has shifted.
    for (auto& c : cases)
        EXPECT_EQ(c.slot, c.want) << c.name;
}
