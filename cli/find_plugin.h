// Where tinct finds its plugin; the places are the build's and the installation's.
#pragma once

#include <string>

namespace tinct::cli {

// The plugin to load: the --plugin option if given, else $TINCT_PLUGIN, else libtinct.so
// beside the executable, else the installed one (lib/tinct under the executable's prefix),
// else the path the build put it at.
std::string FindPlugin(const std::string& option);

}  // namespace tinct::cli
