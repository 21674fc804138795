// The host's environment as the plugin sees it: every slot up to MakeWritable in the published
// order. The slots a plugin has no business calling report the call and end the case; a few
// extra slots past the last one catch a plugin that counts its slots differently.
#pragma once

#include "host_abi.h"

namespace msvc_host {

struct Registration {
  const char* name;  // host copies
  const char* params;
  ApplyFunc apply;
  void* userData;
};

class HostEnvironment : public IScriptEnvironment {
 public:
  HostEnvironment();
  // Slot 0. The host never deletes its environment, so running this is always the plugin's doing.
  ~HostEnvironment() override;

  long __stdcall GetCPUFlags() override;
  char* __stdcall SaveString(const char* s, int length) override;
  char* __cdecl Sprintf(const char* fmt, ...) override;
  char* __stdcall VSprintf(const char* fmt, void* val) override;
  void __cdecl ThrowError(const char* fmt, ...) override;
  void __stdcall AddFunction(const char* name, const char* params, ApplyFunc apply,
                             void* user_data) override;
  bool __stdcall FunctionExists(const char* name) override;
  AVSValue __stdcall Invoke(const char* name, const AVSValue args, const char** arg_names) override;
  AVSValue __stdcall GetVar(const char* name) override;
  bool __stdcall SetVar(const char* name, const AVSValue& val) override;
  bool __stdcall SetGlobalVar(const char* name, const AVSValue& val) override;
  void __stdcall PushContext(int level) override;
  void __stdcall PopContext() override;
  PVideoFrame __stdcall NewVideoFrame(const VideoInfo& vi, int align) override;
  bool __stdcall MakeWritable(PVideoFrame* pvf) override;

  // Slots 16 and on: the real host has more there, none of which a plugin needs.
  virtual void __stdcall Slot16();
  virtual void __stdcall Slot17();
  virtual void __stdcall Slot18();
  virtual void __stdcall Slot19();
  virtual void __stdcall Slot20();
  virtual void __stdcall Slot21();

  const Registration* Find(const char* name) const;
  // The last slots the plugin called, in order, as text ("6 AddFunction, 6 AddFunction").
  const char* SlotsCalled() const;

  static constexpr int kMaxRegistrations = 8;
  Registration registrations[kMaxRegistrations];
  int registrationCount = 0;
  int makeWritableCalls = 0;
  int makeWritableCopies = 0;

 private:
  void Called(int slot);
  [[noreturn]] void Unexpected(int slot);

  static constexpr int kLogSize = 10;
  int slotLog[kLogSize];  // ring of the last calls
  int slotCalls = 0;
  mutable char slotText[kLogSize * 24 + 32];
};

}  // namespace msvc_host
