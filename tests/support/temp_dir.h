// A fresh folder under /tmp for one test, removed with everything in it.
#pragma once

#include <string>
#include <vector>

namespace tinct::test_support {

class TempDir {
 public:
  explicit TempDir(const std::string& purpose = "test");  // /tmp/tinct-PURPOSE-XXXXXX
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  std::vector<std::string> Entries() const;  // names, hidden ones included, sorted

 private:
  std::string path_;
};

}  // namespace tinct::test_support
