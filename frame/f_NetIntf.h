// The host request service: tax-bureau requests by request code (JSON bodies, one at a time
// or queued in a batch) and by business code (file packages answered with files). The host
// binds by position, so every operation keeps its slot.
#pragma once

#include <cstdint>
#include <string>

#include "com/Interface.h"
#include "rtl/WideString.h"

using rtl::WideString;

struct IErrorInfo;

// One entry of a file package: a named package with its files, or a file received.
struct INetFileItem : com::IInterface {
    QOR_RESERVED_SLOT(3)
    virtual void STDCALL GetFileName(WideString& path) = 0;   // 4: local path of a received file
    virtual void STDCALL SetName(const WideString& name) = 0; // 5: package name
    virtual void STDCALL AddFile(const WideString& path) = 0; // 6: a local file packed into it
    // Not numbered by the contract; placed after the highest numbered slot.
    virtual void STDCALL GetName(WideString& name) = 0;                // 7
    virtual int32_t STDCALL FileCount() = 0;                           // 8
    virtual void STDCALL GetFile(int32_t index, WideString& path) = 0; // 9: "" out of range

protected:
    ~INetFileItem() = default;
};

// The files sent with a request, or the files its answer brought.
struct INetFileItems : com::IInterface {
    QOR_RESERVED_SLOT(3)
    virtual int32_t STDCALL Count() = 0; // 4
    QOR_RESERVED_SLOT(5)
    QOR_RESERVED_SLOT(6)
    QOR_RESERVED_SLOT(7)
    QOR_RESERVED_SLOT(8)
    QOR_RESERVED_SLOT(9)
    QOR_RESERVED_SLOT(10)
    QOR_RESERVED_SLOT(11)
    QOR_RESERVED_SLOT(12)
    // 13: nil when the index is out of range.
    virtual void STDCALL GetItem(int32_t index, INetFileItem** item) = 0;
    QOR_RESERVED_SLOT(14)
    virtual void STDCALL Add(INetFileItem* item) = 0; // 15
    QOR_RESERVED_SLOT(16)
    QOR_RESERVED_SLOT(17)
    // 18: a new entry, not yet in the list (Add puts it there).
    virtual void STDCALL NewItem(INetFileItem** item) = 0;

protected:
    ~INetFileItems() = default;
};

// The parameter object of a request; the arrears request "6043" carries its declaration
// numbers here.
struct INetParams : com::IInterface {
    QOR_RESERVED_SLOT(3)
    QOR_RESERVED_SLOT(4)
    QOR_RESERVED_SLOT(5)
    QOR_RESERVED_SLOT(6)
    QOR_RESERVED_SLOT(7)
    QOR_RESERVED_SLOT(8)
    QOR_RESERVED_SLOT(9)
    QOR_RESERVED_DECADE(1) // 10-19
    QOR_RESERVED_DECADE(2) // 20-29
    QOR_RESERVED_SLOT(30)
    QOR_RESERVED_SLOT(31)
    QOR_RESERVED_SLOT(32)
    QOR_RESERVED_SLOT(33)
    QOR_RESERVED_SLOT(34)
    QOR_RESERVED_SLOT(35)
    QOR_RESERVED_SLOT(36)
    QOR_RESERVED_SLOT(37)
    // 38: the WYSBH values joined with ",".
    virtual void STDCALL SetWYSBHList(const WideString& list) = 0;
    // Not numbered by the contract; placed after the highest numbered slot.
    virtual void STDCALL GetWYSBHList(WideString& list) = 0; // 39

protected:
    ~INetParams() = default;
};

// One request of a request code (JSON) or business code (file exchange).
struct INetRequest : com::IInterface {
    virtual void STDCALL GetFiles(INetFileItems** files) = 0;         // 3: files sent
    virtual void STDCALL GetParams(INetParams** params) = 0;          // 4
    virtual void STDCALL GetResponseFiles(INetFileItems** files) = 0; // 5: files received
    QOR_RESERVED_SLOT(6)
    QOR_RESERVED_SLOT(7)
    QOR_RESERVED_SLOT(8)
    QOR_RESERVED_SLOT(9)
    QOR_RESERVED_SLOT(10)
    virtual void STDCALL GetResponseText(WideString& text) = 0; // 11: the answer
    QOR_RESERVED_SLOT(12)
    virtual void STDCALL GetRequestText(WideString& text) = 0;       // 13
    virtual void STDCALL SetRequestText(const WideString& text) = 0; // 14: the body
    QOR_RESERVED_SLOT(15)
    QOR_RESERVED_SLOT(16)
    QOR_RESERVED_SLOT(17)
    QOR_RESERVED_SLOT(18)
    QOR_RESERVED_SLOT(19)
    QOR_RESERVED_SLOT(20)
    QOR_RESERVED_SLOT(21)
    QOR_RESERVED_SLOT(22)
    virtual void STDCALL GetRequestId(WideString& id) = 0;       // 23: the caller's identifier
    virtual void STDCALL SetRequestId(const WideString& id) = 0; // 24
    // Not numbered by the contract; placed after the highest numbered slot.
    virtual void STDCALL GetCode(WideString& code) = 0; // 25: the request or business code
    // Ours: the body and the answer as UTF-8, the form the service sends and receives, so a
    // caller that builds and reads UTF-8 converts nothing. Either form of a text reads back
    // through either getter.
    virtual void STDCALL SetRequestUtf8(const std::string& text) = 0; // 26
    virtual void STDCALL GetResponseUtf8(std::string& text) = 0;      // 27

protected:
    ~INetRequest() = default;
};

// The request service. Send waits for the answer; a batch queues requests and hands back
// one finished request per GetFinished call until none is pending. Nothing of a batch leaves
// the host before it is first collected or closed; a batch closed uncollected is still sent,
// its answers dropped.
struct INetManager : com::IInterface {
    // 3: the last failure (code and text; empty text = none); the caller copies it.
    virtual void STDCALL GetLastError(IErrorInfo** error) = 0;
    QOR_RESERVED_SLOT(4)
    // 5: JSON manager: 0 = answered. File exchange: -1, 8001, 9001, 9002 and 9999 fail; any
    // other value means the response files are there.
    virtual int32_t STDCALL Send(INetRequest* request) = 0;
    QOR_RESERVED_SLOT(6)
    virtual void STDCALL NewRequest(const WideString& code, INetRequest** request) = 0; // 7
    virtual int32_t STDCALL OpenBatch() = 0;                                            // 8: handle
    virtual int32_t STDCALL Enqueue(int32_t batch, INetRequest* request) = 0;           // 9: -1 = refused
    // 10: non-zero = that request failed (its answer is readable); a nil request means none
    // is left or the batch failed. Callers loop while morePending.
    virtual int32_t STDCALL GetFinished(int32_t batch, INetRequest** request, bool& morePending) = 0;
    virtual void STDCALL CloseBatch(int32_t batch) = 0; // 11

protected:
    ~INetManager() = default;
};

// Opens a batch and closes it on every way out of the scope that opened it. The caller
// keeps the manager alive meanwhile.
class TNetBatchGuard {
public:
    explicit TNetBatchGuard(INetManager* manager) : manager_(manager), handle_(manager->OpenBatch()) {}
    ~TNetBatchGuard() { manager_->CloseBatch(handle_); }
    TNetBatchGuard(const TNetBatchGuard&) = delete;
    TNetBatchGuard& operator=(const TNetBatchGuard&) = delete;

    int32_t Handle() const { return handle_; }

private:
    INetManager* manager_;
    int32_t handle_;
};
