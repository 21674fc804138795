// Value / lightness row kernels, built with the Avx2 instruction-set flags only.
#include "core/x86/isa_rows.h"
#include "core/x86/kernels.h"
#include "core/x86/vec_avx2.h"

namespace tinct::x86 {

// Hue codes and quotients read or computed in single precision, in any combination: which is
// fastest depends on the CPU's gathers (eight lanes per division pay for one gather on Zen 4, for
// two where gathers are slower), so it is measured on the machine (core/level_choice.h). The
// double-precision forms (four lanes per division) measured slower than the gathers on Zen 4.
ValueLightnessRows ValueLightnessRowsAvx2() {
  return MakeValueLightnessRows<Avx2, kReadOrSingle, kReadOrSingle>();
}

}  // namespace tinct::x86
