// The host's utility functions that the payment services call: new identifiers, rounding,
// date texts. New identifiers are random unless a test seed makes them a known sequence.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "HostGlobalAccess.h"

namespace host {

class THostFuncs : public THostBaseFuncs {
public:
    THostFuncs();

    // Text to date (the day only) and to date-time, read tolerantly ("20240105", "2024.1.5",
    // "2024年1月5日"...); MinDateTime when nothing reads it.
    rtl::TDate STDCALL StrToDate(const WideString& text) override;
    rtl::TDateTime STDCALL StrToDateTime(const WideString& text) override;
    // A date text, also a month as "202405" or "2024-05", written with the format; the
    // text unchanged when it is no date.
    WideString STDCALL FormatDateStr(const WideString& date, const WideString& format) override;
    // Fixed decimals, rounded half away from zero on the decimal value.
    WideString STDCALL FormatFloatStr(double value, int32_t decimals) override;
    // A new file name in the host's temporary folder ("qor-<n>" + extension), empty while no
    // folder is set; the file itself is not made.
    WideString STDCALL GetTempFileName(const WideString& extension) override;
    // "yyyymmddhhnnsszzz" of now.
    WideString STDCALL GetTimeStamp() override;
    // The amount in Chinese capital numerals, rounded to fen: "壹仟零壹元伍角", "零元整".
    WideString STDCALL MoneyToChinese(rtl::Currency amount) override;
    // 32 upper-case hexadecimal digits.
    WideString STDCALL NewID() override;
    // Half away from zero on the decimal value (2.675 gives 2.68); negative decimals round
    // to tens, hundreds...
    double STDCALL RoundTo(double value, int32_t decimals) override;
    // A file (code page 936) is in use while a spreadsheet program holds its lock file
    // (".~lock.<name>#" beside it) or another holder has it locked.
    bool STDCALL IsFileInUse(const char* fileName) override;
    // The file can be made or replaced: its folder exists and both may be written.
    bool STDCALL CanWriteFile(const WideString& fileName) override;

    // From now on NewID gives DeterministicID(seed, 1), (seed, 2)...; nullopt makes it random.
    void SetIdSeed(std::optional<uint64_t> seed);
    // 16 hexadecimal digits of the seed, then 16 of the counter.
    static WideString DeterministicID(uint64_t seed, uint64_t n);
    // The host's temporary folder, where GetTempFileName names its files.
    void SetTempFolder(const std::string& folder) { tempFolder_ = folder; }

private:
    std::optional<uint64_t> seed_;
    uint64_t issued_ = 0;
    std::mt19937_64 random_;
    std::string tempFolder_;
    std::atomic<uint64_t> tempFiles_{0};
};

} // namespace host
