// What both models' transforms hold, private to the instance: their tables, whether they take
// the 64-bit path, and their fast path's state; with what a reader (and a test) may look at.
#pragma once

#include "core/fast_path/row_kernels.h"
#include "core/transform.h"

namespace tinct {

template <class TablesT, class FastPathT>
class TableTransform : public Transform {
 public:
  SimdLevel Level() const override { return fast_.level; }
  bool NeedsWide() const override { return needsWide_; }

  const TablesT& Tables() const { return tables_; }

  // How the fast path gets the hue codes: computed only where the level offers it and its
  // arithmetic was found equal to this instance's tables in every cell a pixel reaches, else read.
  fast_path::CellSource HueCodeSource() const { return fast_.hueCodes; }
  bool HueCodesComputed() const { return fast_.hueCodes != fast_path::kRead; }

  // Test hooks, named so (nothing else may change an instance once built: frames come from many
  // threads). A test changes a cell to see the fast path go back to reading the tables; after a
  // change, the transform's ChooseFastPathReadsForTest() makes the fast path's choice again.
  TablesT& TablesToAlterForTest() { return tables_; }
  // The 64-bit scalar path from now on, to hold the 32-bit paths to it.
  void TakeWidePathForTest() {
    needsWide_ = true;
    fast_.level = SimdLevel::kScalar;
  }

 protected:
  TablesT tables_;
  bool needsWide_ = false;
  FastPathT fast_;
};

}  // namespace tinct
