// The few Win32 and msvcrt functions the host calls, declared by hand: the host is compiled with
// no system headers at all, so nothing but the classes in host_abi.h shapes its ABI.
#pragma once

typedef __builtin_va_list va_list;
#define va_start(ap, last) __builtin_va_start(ap, last)
#define va_end(ap) __builtin_va_end(ap)

struct ExceptionPointers;

extern "C" {

// KERNEL32
__declspec(dllimport) void* __stdcall LoadLibraryA(const char* name);
__declspec(dllimport) void* __stdcall GetProcAddress(void* module, const char* name);
__declspec(dllimport) void* __stdcall GetModuleHandleA(const char* name);
__declspec(dllimport) void __stdcall RaiseException(unsigned long code, unsigned long flags,
                                                    unsigned long count, const unsigned long* args);
__declspec(dllimport) void* __stdcall GetCurrentProcess();
__declspec(dllimport) int __stdcall TerminateProcess(void* process, unsigned exitCode);
__declspec(dllimport) unsigned long __stdcall GetLastError();
__declspec(dllimport) int __stdcall QueryPerformanceCounter(long long* count);
__declspec(dllimport) int __stdcall QueryPerformanceFrequency(long long* frequency);
__declspec(dllimport) int __stdcall GetProcessAffinityMask(void* process, unsigned long* mask,
                                                           unsigned long* systemMask);
typedef long(__stdcall* TopLevelExceptionFilter)(ExceptionPointers*);
__declspec(dllimport) TopLevelExceptionFilter
    __stdcall SetUnhandledExceptionFilter(TopLevelExceptionFilter filter);

// msvcrt
int __cdecl printf(const char* fmt, ...);
int __cdecl fflush(void* stream);
int __cdecl _write(int fd, const void* buf, unsigned n);
int __cdecl _snprintf(char* buf, unsigned size, const char* fmt, ...);
int __cdecl _vsnprintf(char* buf, unsigned size, const char* fmt, va_list args);
void* __cdecl malloc(unsigned size);
void __cdecl free(void* p);
void* __cdecl memcpy(void* dst, const void* src, unsigned n);
void* __cdecl memset(void* dst, int c, unsigned n);
int __cdecl memcmp(const void* a, const void* b, unsigned n);
int __cdecl strcmp(const char* a, const char* b);
unsigned __cdecl strlen(const char* s);
int __cdecl _putenv(const char* setting);

}  // extern "C"

// Placement new, as <new> would declare it: results of the plugin are built in host storage.
inline void* operator new(unsigned, void* p) noexcept { return p; }

// What SEH hands a filter expression (_exception_info()).
struct ExceptionRecord {
  unsigned long code;
  unsigned long flags;
  ExceptionRecord* next;
  void* address;
  unsigned long parameterCount;
  unsigned long parameters[15];
};
struct ExceptionPointers {
  ExceptionRecord* record;
  void* context;
};

constexpr unsigned long kExceptionNoncontinuable = 1;
constexpr unsigned long kAccessViolation = 0xC0000005;
constexpr int kExceptionExecuteHandler = 1;
