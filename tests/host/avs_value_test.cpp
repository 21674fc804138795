#include <gtest/gtest.h>

#include "host/substitute/source_clips.h"

namespace {

using tinct::host::MakeMemoryClip;
using tinct::host::MakeVideoInfo;

TEST(AVSValue, LeftOutValuesGiveTheDefaults) {
  const AVSValue v;
  EXPECT_FALSE(v.Defined());
  EXPECT_EQ(v.AsFloat(1.5f), 1.5);
  EXPECT_STREQ(v.AsString("lightness"), "lightness");
  EXPECT_EQ(v.AsString(nullptr), nullptr);
  EXPECT_FALSE(v.AsClip());
  EXPECT_EQ(v.AsInt(9), 9);
}

TEST(AVSValue, NumbersWidenToDoubleFloatsAreStoredIn32Bits) {
  EXPECT_EQ(AVSValue(2).AsFloat(0.0f), 2.0);
  EXPECT_TRUE(AVSValue(2).IsFloat());
  EXPECT_EQ(AVSValue(1.1).AsFloat(0.0f), static_cast<double>(1.1f));
  EXPECT_NE(AVSValue(1.1).AsFloat(0.0f), 1.1);
  EXPECT_EQ(AVSValue(-0.1).AsFloat(0.0f), static_cast<double>(-0.1f));
  // A string or a clip is not a number: the default comes back.
  EXPECT_EQ(AVSValue("3").AsFloat(4.0f), 4.0);
  EXPECT_STREQ(AVSValue(3).AsString("d"), "d");
}

TEST(AVSValue, IndexOutsideAnArrayGivesTheArrayItself) {
  const AVSValue elements[5] = {AVSValue(1), AVSValue(2.5), AVSValue("x"), AVSValue(), AVSValue(4)};
  const AVSValue array(elements, 5);
  EXPECT_EQ(array.ArraySize(), 5);
  EXPECT_EQ(array[0].AsInt(0), 1);
  EXPECT_STREQ(array[2].AsString(nullptr), "x");
  EXPECT_EQ(&array[5], &array);
  EXPECT_EQ(&array[-1], &array);
  EXPECT_TRUE(array[5].IsArray());
  EXPECT_STREQ(array[5].AsString("lightness"), "lightness");
  // A non-array indexed is itself too.
  const AVSValue single(7);
  EXPECT_EQ(&single[0], &single);
}

TEST(AVSValue, ClipValuesCountTheirReferences) {
  const PClip clip = MakeMemoryClip(MakeVideoInfo(4, 2, CS_BGR32, 1));
  EXPECT_EQ(clip->RefCount(), 1);
  {
    AVSValue a(clip);
    EXPECT_EQ(clip->RefCount(), 2);
    AVSValue b = a;
    EXPECT_EQ(clip->RefCount(), 3);
    b = b;  // self-assignment keeps the count
    EXPECT_EQ(clip->RefCount(), 3);
    b = AVSValue(3);
    EXPECT_EQ(clip->RefCount(), 2);
    a = a[0];  // assigning a value to itself through operator[]
    EXPECT_EQ(clip->RefCount(), 2);
    EXPECT_EQ(a.AsClip().get(), clip.get());
  }
  EXPECT_EQ(clip->RefCount(), 1);
}

TEST(AVSValue, ClipHandlesCountAndDeleteAtZero) {
  PClip a = MakeMemoryClip(MakeVideoInfo(4, 2, CS_BGR24, 1));
  PClip b = a;
  EXPECT_EQ(a->RefCount(), 2);
  PClip c = std::move(b);
  EXPECT_FALSE(b);
  EXPECT_EQ(a->RefCount(), 2);
  c = PClip();
  EXPECT_EQ(a->RefCount(), 1);
  a = a;
  EXPECT_EQ(a->RefCount(), 1);
  a = PClip();  // deleted; the address sanitizer reports it if it were not
  EXPECT_FALSE(a);
}

}  // namespace

namespace {

// Values cross the boundary as their bits: a copy passed by value carries one count, which
// whoever adopts it gives back.
TEST(AVSValue, BitsCarryTheWholeTypeAndOneCount) {
  const PClip clip = MakeMemoryClip(MakeVideoInfo(4, 2, CS_BGR32, 1));
  const AVSValue v(clip);
  const AVSValueBits bits = v.CopyBits();
  EXPECT_EQ(bits.type, static_cast<short>('c'));  // both bytes: the host reads 16 bits
  EXPECT_EQ(bits.clip, clip.get());
  EXPECT_EQ(clip->RefCount(), 3);
  {
    const AVSValue adopted = AVSValue::Adopt(bits);
    EXPECT_EQ(clip->RefCount(), 3);
    EXPECT_EQ(adopted.AsClip().get(), clip.get());
  }
  EXPECT_EQ(clip->RefCount(), 2);
  const AVSValue elements[2] = {AVSValue(1), AVSValue(2)};
  const AVSValueBits array = AVSValue(elements, 2).CopyBits();
  EXPECT_EQ(array.type, static_cast<short>('a'));
  EXPECT_EQ(array.array_size, 2);
}

}  // namespace
