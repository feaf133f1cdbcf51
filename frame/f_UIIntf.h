// The host UI service (message boxes, folder choice, the result-file viewer and the
// progress window) and the do-nothing progress view used when a caller passes none.
#pragma once

#include <cstdint>

#include "com/ComPtr.h"
#include "rtl/WideString.h"

using rtl::WideString;

// The host progress window that long operations drive. All 38 own slots (3-40) are part
// of the contract; those the system never calls are named by their slot and shape.
struct IProgressView : com::IInterface {
    QOR_INTERFACE_ID("{561CB6B8-48AF-45E4-8D55-826A5F8A4BF3}");
    virtual int32_t STDCALL Function3() = 0;             // 3
    virtual void STDCALL GetText4(WideString& text) = 0; // 4
    virtual int32_t STDCALL Function5() = 0;             // 5
    virtual int32_t STDCALL Function6() = 0;             // 6
    virtual int32_t STDCALL Function7() = 0;             // 7
    virtual int32_t STDCALL Function8() = 0;             // 8
    virtual int32_t STDCALL Function9() = 0;             // 9
    // The position last set.
    virtual int32_t STDCALL GetPosition() = 0;                         // 10
    virtual int32_t STDCALL Function11() = 0;                          // 11
    virtual int32_t STDCALL Function12() = 0;                          // 12
    virtual void STDCALL GetText13(int32_t arg, WideString& text) = 0; // 13
    virtual void STDCALL GetText14(int32_t arg, WideString& text) = 0; // 14
    virtual void STDCALL GetText15(WideString& text) = 0;              // 15
    virtual int32_t STDCALL Function16() = 0;                          // 16
    virtual int32_t STDCALL Function17() = 0;                          // 17
    virtual int32_t STDCALL Function18() = 0;                          // 18
    virtual void STDCALL Procedure19() = 0;                            // 19
    virtual void STDCALL Procedure20() = 0;                            // 20
    virtual void STDCALL Procedure21() = 0;                            // 21
    virtual void STDCALL Procedure22() = 0;                            // 22
    virtual void STDCALL Procedure23() = 0;                            // 23
    // Between 0 and the maximum given to Show.
    virtual void STDCALL SetPosition(int32_t value) = 0; // 24
    virtual void STDCALL Procedure25() = 0;              // 25
    virtual void STDCALL Procedure26() = 0;              // 26
    virtual void STDCALL Procedure27() = 0;              // 27
    virtual void STDCALL Procedure28() = 0;              // 28
    // The text of the current step.
    virtual void STDCALL SetCaption(const WideString& text) = 0; // 29
    virtual void STDCALL Procedure30() = 0;                      // 30
    virtual void STDCALL Procedure31() = 0;                      // 31
    virtual void STDCALL Procedure32() = 0;                      // 32
    virtual void STDCALL Procedure33() = 0;                      // 33
    // The system passes the maximum 100 and the title "进度".
    virtual void STDCALL Show(const WideString& caption, int32_t max, const WideString& title) = 0; // 34
    virtual void STDCALL Close() = 0;                                                               // 35
    virtual int32_t STDCALL Function36() = 0;                                                       // 36
    virtual void STDCALL Procedure37() = 0;                                                         // 37
    virtual void STDCALL Procedure38() = 0;                                                         // 38
    // While a range is open, the positions 0 to 100 that a called operation sets are
    // shown within from..to of the outer bar; ranges nest.
    virtual void STDCALL BeginRange(int32_t from, int32_t to) = 0; // 39
    virtual void STDCALL EndRange() = 0;                           // 40

protected:
    ~IProgressView() = default;
};

// The host's result-file viewer.
struct IFileViewer : com::IInterface {
    // None of these is numbered by the contract.
    // Shows the file and returns when the user has closed it; the caller deletes the file then.
    virtual void STDCALL ShowFile(const WideString& fileName, const WideString& buttonCaption,
                                  const WideString& caption) = 0; // 3

protected:
    ~IFileViewer() = default;
};

// Message boxes, confirmations, folder choice, the result-file viewer and the progress window.
struct IUIService : com::IInterface {
    QOR_INTERFACE_ID("{48E1C55B-0026-4FB0-9DCB-174156FD2DF5}");
    // Callers pass flags 0.
    virtual void STDCALL ShowMessage(const WideString& text, int32_t flags) = 0; // 3
    QOR_RESERVED_SLOT(4)
    QOR_RESERVED_SLOT(5)
    // True when the user agreed.
    virtual bool STDCALL Confirm(const WideString& text, int32_t flags) = 0; // 6
    QOR_RESERVED_SLOT(7)
    QOR_RESERVED_SLOT(8)
    QOR_RESERVED_SLOT(9)
    QOR_RESERVED_SLOT(10)
    QOR_RESERVED_SLOT(11)
    virtual bool STDCALL SelectFolder(WideString& folder, const WideString& caption, int32_t flags) = 0; // 12
    QOR_RESERVED_SLOT(13)
    QOR_RESERVED_SLOT(14)
    // Text is zero-terminated code page 936; buttons are always "保存;确定". The result is not used.
    virtual int32_t STDCALL MessageBoxEx(const char* text, const WideString& buttons,
                                         const WideString& caption) = 0; // 15
    QOR_RESERVED_SLOT(16)
    QOR_RESERVED_SLOT(17)
    virtual void STDCALL GetProgressView(IProgressView** view) = 0; // 18
    // Not numbered by the contract; placed after the highest numbered slot.
    virtual void STDCALL GetFileViewer(IFileViewer** viewer) = 0; // 19

protected:
    ~IUIService() = default;
};

// Accepts every call and does nothing: what a service operation uses when its caller
// passes no progress view. Every function answers 0, slot 36 answers -1, texts are empty.
class TDefaultProgressView : public com::Implements<IProgressView> {
public:
    int32_t STDCALL Function3() override { return 0; }
    void STDCALL GetText4(WideString& text) override { text.clear(); }
    int32_t STDCALL Function5() override { return 0; }
    int32_t STDCALL Function6() override { return 0; }
    int32_t STDCALL Function7() override { return 0; }
    int32_t STDCALL Function8() override { return 0; }
    int32_t STDCALL Function9() override { return 0; }
    int32_t STDCALL GetPosition() override { return 0; }
    int32_t STDCALL Function11() override { return 0; }
    int32_t STDCALL Function12() override { return 0; }
    void STDCALL GetText13(int32_t, WideString& text) override { text.clear(); }
    void STDCALL GetText14(int32_t, WideString& text) override { text.clear(); }
    void STDCALL GetText15(WideString& text) override { text.clear(); }
    int32_t STDCALL Function16() override { return 0; }
    int32_t STDCALL Function17() override { return 0; }
    int32_t STDCALL Function18() override { return 0; }
    void STDCALL Procedure19() override {}
    void STDCALL Procedure20() override {}
    void STDCALL Procedure21() override {}
    void STDCALL Procedure22() override {}
    void STDCALL Procedure23() override {}
    void STDCALL SetPosition(int32_t) override {}
    void STDCALL Procedure25() override {}
    void STDCALL Procedure26() override {}
    void STDCALL Procedure27() override {}
    void STDCALL Procedure28() override {}
    void STDCALL SetCaption(const WideString&) override {}
    void STDCALL Procedure30() override {}
    void STDCALL Procedure31() override {}
    void STDCALL Procedure32() override {}
    void STDCALL Procedure33() override {}
    void STDCALL Show(const WideString&, int32_t, const WideString&) override {}
    void STDCALL Close() override {}
    int32_t STDCALL Function36() override { return -1; }
    void STDCALL Procedure37() override {}
    void STDCALL Procedure38() override {}
    void STDCALL BeginRange(int32_t, int32_t) override {}
    void STDCALL EndRange() override {}
};

// The caller's view, or a new do-nothing view when it passed none, so that an operation
// never tests for nil.
com::ComPtr<IProgressView> EnsureProgressView(IProgressView* view);

// The named instance "Default" of the UI service; raises "创建通用界面管理接口失败！".
void GetDefaultUIService(com::ComPtr<IUIService>& service);
