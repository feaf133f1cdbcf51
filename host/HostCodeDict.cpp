/*
 * Translates between codes and names by a linear search over one list, filled from the table at
 * construction and changed by Set.
 */
#include "HostCodeDict.h"

#include "rtl/WideString.h"

namespace host {
namespace {

// The identity-document types of the national code table that investors use.
const char* const kZZLX[][2] = {
    {"201", "居民身份证"},
    {"202", "军官证"},
    {"203", "武警警官证"},
    {"204", "户口簿"},
    {"208", "外国护照"},
    {"210", "港澳居民来往内地通行证"},
    {"213", "台湾居民来往大陆通行证"},
    {"227", "中国护照"},
    {"233", "外国人永久居留身份证"},
    {"237", "中华人民共和国港澳居民居住证"},
    {"238", "中华人民共和国台湾居民居住证"},
    {"299", "其他个人证件"},
};

} // namespace

THostZZLXCodeDict::THostZZLXCodeDict() {
    for (const auto& e : kZZLX)
        entries_.emplace_back(rtl::W(e[0]), rtl::W(e[1]));
}

WideString THostZZLXCodeDict::GetMCByDM(const WideString& code) {
    for (const auto& [dm, mc] : entries_)
        if (dm == code) return mc;
    return {};
}

// The first entry that matches by code or by name wins: "居民身份证" and "201" both give "201".
WideString THostZZLXCodeDict::LookupDM(const WideString& value) {
    for (const auto& [dm, mc] : entries_)
        if (dm == value || mc == value) return dm;
    return {};
}

void THostZZLXCodeDict::Set(const std::string& code, const std::string& name) {
    WideString dm = rtl::W(code);
    // Renaming in place keeps each code in the list once; a second entry would never be reached by
    // GetMCByDM.
    for (auto& e : entries_) {
        if (e.first == dm) {
            e.second = rtl::W(name);
            return;
        }
    }
    entries_.emplace_back(dm, rtl::W(name));
}

} // namespace host
