// The x86 levels' deep rows, each defined in its own file built for its instruction set.
#pragma once

#include "core/deep/deep_transform.h"

namespace tinct::x86 {
deep::DeepRows DeepRowsSse41();
deep::DeepRows DeepRowsAvx2();
deep::DeepRows DeepRowsAvx512();
}  // namespace tinct::x86
