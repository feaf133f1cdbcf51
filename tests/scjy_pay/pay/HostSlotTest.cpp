// The positions of the host operations that the download and the payment call, and of the
// manager's four slots they fill: the host and Orvane bind by these numbers.
#include <gtest/gtest.h>

#include "com/SlotOf.h"
#include "f_CodeDictIntf.h"
#include "f_NetIntf.h"
#include "f_QOR_SCJY_TaxPayMgrIntf.h"
#include "f_TaxNsrIntf.h"
#include "f_UIIntf.h"

using com::SlotOf;

// Takes a pointer to each interface method, lets SlotOf turn it into the method's position in its
// interface, and compares that with a fixed number. No method is called on an object, so the test
// starts no host. The order in which the headers declare their methods decides the outcome: one
// added ahead of DownLoadQSXX would move it from 22 to 23 and shift the three manager methods
// after it as well.
TEST(PaySlots, TheOperationsOfTheDownloadAndThePayment) {
    struct Case {
        const char* name;
        int slot, want;
    };
    // Positions are counted per interface, so a number may appear twice: CloseBatch of INetManager
    // and GetResponseText of INetRequest are both 11. When a row fails, the declaration order in
    // the header has changed; editing the number here would only hide that from callers bound to
    // the old position.
    const Case cases[] = {
        {"ISCJYTaxPayManager.DownLoadQSXX", SlotOf(&ISCJYTaxPayManager::DownLoadQSXX), 22},
        {"ISCJYTaxPayManager.DownloadSFXY", SlotOf(&ISCJYTaxPayManager::DownloadSFXY), 23},
        {"ISCJYTaxPayManager.PayTax_SFXY", SlotOf(&ISCJYTaxPayManager::PayTax_SFXY), 24},
        {"ISCJYTaxPayManager.FeedBack_SFXY", SlotOf(&ISCJYTaxPayManager::FeedBack_SFXY), 25},
        {"INetManager.GetLastError", SlotOf(&INetManager::GetLastError), 3},
        {"INetManager.Send", SlotOf(&INetManager::Send), 5},
        {"INetManager.NewRequest", SlotOf(&INetManager::NewRequest), 7},
        {"INetManager.OpenBatch", SlotOf(&INetManager::OpenBatch), 8},
        {"INetManager.Enqueue", SlotOf(&INetManager::Enqueue), 9},
        {"INetManager.GetFinished", SlotOf(&INetManager::GetFinished), 10},
        {"INetManager.CloseBatch", SlotOf(&INetManager::CloseBatch), 11},
        {"INetRequest.GetResponseText", SlotOf(&INetRequest::GetResponseText), 11},
        {"INetRequest.SetRequestText", SlotOf(&INetRequest::SetRequestText), 14},
        {"INetRequest.GetRequestId", SlotOf(&INetRequest::GetRequestId), 23},
        {"INetRequest.SetRequestId", SlotOf(&INetRequest::SetRequestId), 24},
        {"ITaxNsrManager.GetNsrItems", SlotOf(&ITaxNsrManager::GetNsrItems), 10},
        {"ITaxNsrItems.GetItem", SlotOf(&ITaxNsrItems::GetItem), 15},
        {"ITaxNsrItems.IndexOfNSRID", SlotOf(&ITaxNsrItems::IndexOfNSRID), 20},
        {"ITaxNsrItem.GetGJDQDM", SlotOf(&ITaxNsrItem::GetGJDQDM), 22},
        {"ITaxNsrItem.GetZJHM", SlotOf(&ITaxNsrItem::GetZJHM), 34},
        {"ITaxNsrItem.GetNSRID", SlotOf(&ITaxNsrItem::GetNSRID), 35},
        {"ITaxNsrItem.GetZJLXDM", SlotOf(&ITaxNsrItem::GetZJLXDM), 36},
        {"ITaxNsrItem.GetDJXH", SlotOf(&ITaxNsrItem::GetDJXH), 63},
        {"ITaxNsrItem.GetNSRDAH", SlotOf(&ITaxNsrItem::GetNSRDAH), 64},
        {"IProgressView.SetPosition", SlotOf(&IProgressView::SetPosition), 24},
        {"IProgressView.Show", SlotOf(&IProgressView::Show), 34},
        {"IProgressView.Close", SlotOf(&IProgressView::Close), 35},
        {"IProgressView.BeginRange", SlotOf(&IProgressView::BeginRange), 39},
        {"IProgressView.EndRange", SlotOf(&IProgressView::EndRange), 40},
    };
    // EXPECT_EQ carries on after a mismatch, so one run names all the methods that moved.
    for (const auto& c : cases)
        EXPECT_EQ(c.slot, c.want) << c.name;
}
