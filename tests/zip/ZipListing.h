#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZipFixture.h"
#include "zip/ZipMaster.h"

namespace zktest {

// Lists archives written into a fresh directory, recording message boxes.
class ZipListing : public testing::Test {
 protected:
  std::string dir = FreshDir("zk_zip_directory");
  zk::TZipMaster zip;
  std::vector<std::string> boxes;

  void SetUp() override {
    zk::TZipMaster::ShowMessageBox = [this](const std::string& text) { boxes.push_back(text); };
  }
  void TearDown() override { zk::TZipMaster::ShowMessageBox = nullptr; }

  // Writes bytes as name and lists it.
  void List(const std::string& bytes, const std::string& name = "a.zip") {
    WriteFile(dir + name, bytes);
    zip.SetZipFileName(dir + name);
  }
  // Lists bytes after clearing the error and the boxes of an earlier listing.
  void ListAfresh(const std::string& bytes) {
    zip.ErrCode = 0;
    boxes.clear();
    List(bytes);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int i = 0; i < zip.EntryCount(); ++i) names.push_back(zip.Entries()[i].FileName);
    return names;
  }
};

}  // namespace zktest
