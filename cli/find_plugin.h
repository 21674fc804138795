// Where tinct finds its plugin: named by the user, or the one installed beside it.
#pragma once

#include <string>

namespace tinct::cli {

// The plugin to load: the --plugin option if given, else $TINCT_PLUGIN (empty: unset), else
// the one beside
// the executable in the install layout (PREFIX/bin/tinct -> PREFIX/lib/tinct/libtinct.so),
// found from the executable's own real path. Never another: an installed tinct whose plugin is
// gone must say so rather than run some other build's. The build tree holds its plugin at the
// same place relative to its tinct (cli/CMakeLists.txt). Throws RuntimeError when the
// executable's path cannot be told.
std::string FindPlugin(const std::string& option);

}  // namespace tinct::cli
