// Pictures the UI tests write for a person to look at all land in one folder of the build
// tree, which ctest names in QOR_TEST_OUTPUT. A test meant to write one fails when it cannot.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace testoutput {

// Saves img as <folder>/<name>.png; a missing folder setting or a failed save fails the test.
inline void SavePicture(const QImage& img, const std::string& name) {
    const char* dir = std::getenv("QOR_TEST_OUTPUT");
    if (!dir || !*dir) {
        ADD_FAILURE() << "QOR_TEST_OUTPUT is not set: no folder for " << name << ".png";
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::filesystem::path path = std::filesystem::path(dir) / (name + ".png");
    EXPECT_FALSE(img.isNull()) << name;
    EXPECT_TRUE(img.save(QString::fromStdString(path.string()))) << "cannot write " << path;
}

} // namespace testoutput
