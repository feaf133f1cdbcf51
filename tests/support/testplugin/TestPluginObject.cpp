// Business objects made by a plug-in, for tests that read and write them from another module.
#include "TestPluginObject.h"

#include "f_BusinessIntf_ObjectProps.h"

namespace {

// Makes business objects inside the plug-in whose published fields cover wide and narrow text, a
// number, a flag, a date, an amount and a nested object. The field lists below the classes publish
// them by name, and the two exported functions hand their result over with a reference that the
// caller must release.
class TPluginSub : public TBusinessObjectOf<IBusinessObject> {
public:
    QOR_BUSINESS_CLASS(TPluginSub, TBusinessObjectOf<IBusinessObject>)
    WideString Name;
};

class TPluginItem : public TBusinessObjectOf<IBusinessObject> {
public:
    QOR_BUSINESS_CLASS(TPluginItem, TBusinessObjectOf<IBusinessObject>)
    TPluginItem() : Sub(new TPluginSub()) { Sub->AddRefCount(); }
    // Gives back the count the constructor took on Sub.
    ~TPluginItem() override { Sub->ReleaseCount(); }

    WideString Name;
    int32_t Count = 0;
    bool Paid = false;
    rtl::TDate Day = 0;
    rtl::Currency Amount;
    std::string Note;
    TPluginSub* Sub;
};

} // namespace

QOR_DEFINE_BUSINESS_CLASS(TPluginSub, QOR_FIELD(Name))
QOR_DEFINE_BUSINESS_CLASS(TPluginItem, QOR_FIELD(Name), QOR_FIELD(Count), QOR_FIELD(Paid),
                          QOR_FIELD(Day, PropTypes::TDate), QOR_FIELD(Amount), QOR_FIELD(Note),
                          QOR_FIELD(Sub))

extern "C" __attribute__((visibility("default"))) IBusinessObject* TestPlugin_NewObject() {
    auto* item = new TPluginItem();
    item->SetTag(rtl::W(PLUGIN_TAG));
    item->AddRefCount();
    return item;
}

extern "C" __attribute__((visibility("default"))) void TestPlugin_NewErrorInfo(IErrorInfo** errorInfo) {
    // Detach passes this pointer's reference to the caller, so leaving the function does not
    // release it.
    com::ComPtr<IErrorInfo> made;
    NewErrorInfo(made);
    *errorInfo = made.Detach();
}
