/*
 * Creates a uniquely named folder, lists it on request and deletes it through the shell when the
 * object dies.
 */
#include "temp_dir.h"

#include <dirent.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "shell.h"

namespace tinct::test_support {

TempDir::TempDir(const std::string& purpose) {
  std::string pattern = "/tmp/tinct-" + purpose + "-XXXXXX";
  // mkdtemp overwrites the X's in place, so pattern holds the real name afterwards.
  if (!mkdtemp(&pattern[0])) throw std::runtime_error("mkdtemp failed for " + pattern);
  path_ = pattern;
}

TempDir::~TempDir() {
  const int ignored = std::system(("rm -rf " + ShellQuote(path_)).c_str());
  (void)ignored;
}

std::vector<std::string> TempDir::Entries() const {
  std::vector<std::string> names;
  if (DIR* d = opendir(path_.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  // readdir promises no order; sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tinct::test_support
