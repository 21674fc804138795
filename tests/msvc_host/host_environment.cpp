#include "host_environment.h"

#include "guarded_calls.h"
#include "host_frames.h"
#include "win32_imports.h"

namespace msvc_host {
namespace {

// Indexed by vtable slot, so the order must match the virtual functions of IScriptEnvironment.
const char* const kSlotNames[] = {"destructor",  "GetCPUFlags", "SaveString",    "Sprintf",
                                  "VSprintf",    "ThrowError",  "AddFunction",   "FunctionExists",
                                  "Invoke",      "GetVar",      "SetVar",        "SetGlobalVar",
                                  "PushContext", "PopContext",  "NewVideoFrame", "MakeWritable"};

const char* SlotName(int slot) { return slot < 16 ? kSlotNames[slot] : "past MakeWritable"; }

// Host-owned and kept for the life of the process, as the real host keeps saved strings.
char* CopyString(const char* s, int length) {
  // A negative length means s is zero-terminated. Otherwise exactly length bytes are taken, so
  // "abcdef" with 3 gives "abc".
  if (length < 0) length = static_cast<int>(strlen(s));
  char* copy = static_cast<char*>(malloc(static_cast<unsigned>(length) + 1));
  if (!copy) Abort("out of memory for a string of %d bytes", length);
  memcpy(copy, s, static_cast<unsigned>(length));
  copy[length] = 0;
  return copy;
}

// Kept like a saved string. On the heap: a page of stack would need the compiler's stack probe.
char* Format(const char* fmt, va_list args) {
  constexpr unsigned kSize = 4096;
  char* text = static_cast<char*>(malloc(kSize));
  if (!text) Abort("out of memory in Sprintf");
  _vsnprintf(text, kSize, fmt, args);
  text[kSize - 1] = 0;
  return text;
}

}  // namespace

HostEnvironment::HostEnvironment() {}
// Unexpected does not return, so destroying the environment ends the process, even when the host
// itself does it.
HostEnvironment::~HostEnvironment() { Unexpected(0); }

long __stdcall HostEnvironment::GetCPUFlags() { Unexpected(1); }

char* __stdcall HostEnvironment::SaveString(const char* s, int length) {
  Called(2);
  return CopyString(s, length);
}

char* __cdecl HostEnvironment::Sprintf(const char* fmt, ...) {
  Called(3);
  va_list args;
  va_start(args, fmt);
  char* text = Format(fmt, args);
  va_end(args);
  return text;
}

char* __stdcall HostEnvironment::VSprintf(const char* fmt, void* val) {
  Called(4);
  return Format(fmt, static_cast<va_list>(val));
}

void __cdecl HostEnvironment::ThrowError(const char* fmt, ...) {
  Called(5);
  char text[1024];
  va_list args;
  va_start(args, fmt);
  _vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  text[sizeof text - 1] = 0;
  // Nothing after this runs, so va_end has to come first.
  RaiseScriptError(text);
}

void __stdcall HostEnvironment::AddFunction(const char* name, const char* params, ApplyFunc apply,
                                            void* user_data) {
  Called(6);
  // Checked before an entry is taken, so the writes below stay inside the array. A repeated name
  // is not refused: both entries stay and Find returns the first.
  if (registrationCount == kMaxRegistrations)
    Abort("more than %d AddFunction calls", kMaxRegistrations);
  Registration& r = registrations[registrationCount++];
  // Copies let the plugin reuse its buffers after the call; user_data stays the plugin's own
  // pointer.
  r.name = CopyString(name, -1);
  r.params = CopyString(params, -1);
  r.apply = apply;
  r.userData = user_data;
}

bool __stdcall HostEnvironment::FunctionExists(const char* name) {
  Called(7);
  return Find(name) != nullptr;
}

AVSValue __stdcall HostEnvironment::Invoke(const char*, const AVSValue, const char**) {
  Unexpected(8);
}
AVSValue __stdcall HostEnvironment::GetVar(const char*) { Unexpected(9); }
bool __stdcall HostEnvironment::SetVar(const char*, const AVSValue&) { Unexpected(10); }
bool __stdcall HostEnvironment::SetGlobalVar(const char*, const AVSValue&) { Unexpected(11); }
void __stdcall HostEnvironment::PushContext(int) { Unexpected(12); }
void __stdcall HostEnvironment::PopContext() { Unexpected(13); }

PVideoFrame __stdcall HostEnvironment::NewVideoFrame(const VideoInfo& vi, int align) {
  Called(14);
  // RowSize is in bytes: a width of 640 gives 2560 for BGR32, 1920 for BGR24 and 1280 for other
  // formats.
  return NewFrame(vi.RowSize(), vi.height, align);
}

bool __stdcall HostEnvironment::MakeWritable(PVideoFrame* pvf) {
  Called(15);
  ++makeWritableCalls;
  VideoFrame* frame = pvf->get();
  if (!IsHostFrame(frame))
    Abort("MakeWritable was given %p, not a frame of the host's", static_cast<void*>(frame));
  if (frame->IsWritable()) return false;
  // Whole rows, padding included, into a new top-down frame of the same geometry; row by row, as
  // the host's BitBlt, so a bottom-up frame (negative pitch) is copied as well.
  PVideoFrame copy = NewFrame(frame->GetRowSize(), frame->GetHeight());
  BYTE* to = copy->GetWritePtr();
  const int pitch = frame->GetPitch(), rowBytes = pitch < 0 ? -pitch : pitch;
  for (int y = 0; y < frame->GetHeight(); ++y)
    memcpy(to + y * copy->GetPitch(), frame->GetReadPtr() + y * pitch,
           static_cast<unsigned>(rowBytes < copy->GetPitch() ? rowBytes : copy->GetPitch()));
  *pvf = copy;
  ++makeWritableCopies;
  return true;
}

void __stdcall HostEnvironment::Slot16() { Unexpected(16); }
void __stdcall HostEnvironment::Slot17() { Unexpected(17); }
void __stdcall HostEnvironment::Slot18() { Unexpected(18); }
void __stdcall HostEnvironment::Slot19() { Unexpected(19); }
void __stdcall HostEnvironment::Slot20() { Unexpected(20); }
void __stdcall HostEnvironment::Slot21() { Unexpected(21); }

const Registration* HostEnvironment::Find(const char* name) const {
  for (int i = 0; i < registrationCount; ++i)
    if (strcmp(registrations[i].name, name) == 0) return &registrations[i];
  return nullptr;
}

const char* HostEnvironment::SlotsCalled() const {
  if (slotCalls == 0) return "none";
  // Only the last kLogSize calls survive. With a log of 4 and 10 calls made, first would be 6 and
  // the text would start with "..., ".
  const int first = slotCalls > kLogSize ? slotCalls - kLogSize : 0;
  unsigned used = 0;
  slotText[0] = 0;
  for (int i = first; i < slotCalls; ++i) {
    const int slot = slotLog[i % kLogSize];
    used += _snprintf(slotText + used, sizeof slotText - used, "%s%d %s",
                      i == 0       ? ""
                      : i == first ? "..., "
                                   : ", ",
                      slot, SlotName(slot));
  }
  return slotText;
}

// Overwrites the oldest entry once the log is full; slotCalls keeps the true total, which
// SlotsCalled needs to find the start.
void HostEnvironment::Called(int slot) { slotLog[slotCalls++ % kLogSize] = slot; }

void HostEnvironment::Unexpected(int slot) {
  Abort("the plugin called slot %d (%s) while %s", slot, SlotName(slot), CurrentStep());
}

}  // namespace msvc_host
