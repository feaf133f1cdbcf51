#include <gtest/gtest.h>

#include "com/SlotOf.h"
#include "f_NetIntf.h"

using com::SlotOf;

TEST(Slots, RequestServiceInterfaces) {
    struct Case {
        const char* name;
        int slot, want;
    } cases[] = {
        {"INetManager.GetLastError", SlotOf(&INetManager::GetLastError), 3},
        {"INetManager.Send", SlotOf(&INetManager::Send), 5},
        {"INetManager.NewRequest", SlotOf(&INetManager::NewRequest), 7},
        {"INetManager.OpenBatch", SlotOf(&INetManager::OpenBatch), 8},
        {"INetManager.Enqueue", SlotOf(&INetManager::Enqueue), 9},
        {"INetManager.GetFinished", SlotOf(&INetManager::GetFinished), 10},
        {"INetManager.CloseBatch", SlotOf(&INetManager::CloseBatch), 11},
        {"INetRequest.GetFiles", SlotOf(&INetRequest::GetFiles), 3},
        {"INetRequest.GetParams", SlotOf(&INetRequest::GetParams), 4},
        {"INetRequest.GetResponseFiles", SlotOf(&INetRequest::GetResponseFiles), 5},
        {"INetRequest.GetResponseText", SlotOf(&INetRequest::GetResponseText), 11},
        {"INetRequest.GetRequestText", SlotOf(&INetRequest::GetRequestText), 13},
        {"INetRequest.SetRequestText", SlotOf(&INetRequest::SetRequestText), 14},
        {"INetRequest.GetRequestId", SlotOf(&INetRequest::GetRequestId), 23},
        {"INetRequest.SetRequestId", SlotOf(&INetRequest::SetRequestId), 24},
        {"INetRequest.GetCode", SlotOf(&INetRequest::GetCode), 25},
        {"INetRequest.SetRequestUtf8", SlotOf(&INetRequest::SetRequestUtf8), 26},
        {"INetRequest.GetResponseUtf8", SlotOf(&INetRequest::GetResponseUtf8), 27},
        {"INetParams.SetWYSBHList", SlotOf(&INetParams::SetWYSBHList), 38},
        {"INetFileItems.Count", SlotOf(&INetFileItems::Count), 4},
        {"INetFileItems.GetItem", SlotOf(&INetFileItems::GetItem), 13},
        {"INetFileItems.Add", SlotOf(&INetFileItems::Add), 15},
        {"INetFileItems.NewItem", SlotOf(&INetFileItems::NewItem), 18},
        {"INetFileItem.GetFileName", SlotOf(&INetFileItem::GetFileName), 4},
        {"INetFileItem.SetName", SlotOf(&INetFileItem::SetName), 5},
        {"INetFileItem.AddFile", SlotOf(&INetFileItem::AddFile), 6},
        {"INetFileItem.GetName", SlotOf(&INetFileItem::GetName), 7},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.slot, c.want) << c.name;
}
