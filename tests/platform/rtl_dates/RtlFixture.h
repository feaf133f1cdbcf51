// A fixed clock and the Chinese settings for every test, put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include "rtl/DateUtils.h"
#include "rtl/FormatSettings.h"

class RtlTest : public ::testing::Test {
protected:
    void SetUp() override {
        rtl::SetClock([this] { return now_; });
        UseLocale(rtl::TFormatSettings::Chinese());
    }
    void TearDown() override {
        rtl::SetClock({});
        UseLocale(rtl::TFormatSettings::Chinese());
    }
    void UseLocale(const rtl::TFormatSettings& settings) {
        rtl::SetLocaleFormatSettings(settings);
        rtl::FormatSettings() = settings;
    }

    // 2024-06-15 12:00
    rtl::TDateTime now_ = 45458.5;
};
