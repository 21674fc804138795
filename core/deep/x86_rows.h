// The x86 levels' deep rows, each defined in its own file built for its instruction set.
#pragma once

#include "core/deep/deep_transform.h"

namespace tinct::x86 {
deep::DeepRows DeepRowsSse41();
deep::DeepRows DeepRowsAvx2();
deep::DeepRows DeepRowsAvx512();
// In a file of its own, built with F16C: call only where the processor has it.
void DeepPlanarAvx2F16c(const deep::KernelArguments& a, Model model, deep::Sample sample,
                        const deep::PlanarFrame& fr);
}  // namespace tinct::x86
